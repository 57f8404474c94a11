import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// The catch-all: an address without a screen in this build.
PageScaffold {
    objectName: "notFoundScreen"
    title: "Oops!"
    focus: true

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        spacing: Tokens.space4

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "circle-alert"
            size: Tokens.iconSizeLarge
            color: Tokens.textMuted
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "This screen doesn't exist."
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
        }

        ActionButton {
            objectName: "goHomeLink"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "ghost"
            text: "Go to home screen!"
            focus: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            onClicked: Router.replace("/")
        }
    }
}
