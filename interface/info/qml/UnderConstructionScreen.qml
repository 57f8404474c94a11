import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// "/job-vacancy" and "/tips": a title and the under-construction note.
PageScaffold {
    id: screen

    objectName: "underConstructionScreen"
    title: Router.currentPath === "/tips" ? I18n.t("info.title.tips") : I18n.t("info.title.jobVacancy")
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
        spacing: Tokens.space4

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "clock"
            size: Tokens.iconSizeLarge
            color: Tokens.textMuted
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: screen.title
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Tokens.textSecondary
            text: I18n.t("info.construction.body")
        }

        ActionButton {
            objectName: "underConstructionBack"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "secondary"
            text: KitText.back
            focus: true
            Accessible.name: text
            onClicked: Router.backOr("/")
        }
    }
}
