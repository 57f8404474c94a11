import QtQuick
import Korvana.Style

// The states of anything that loads: `status` "loading" (skeleton placeholders, or a spinner with
// `spinner`), "empty", "error" (with a Retry button that emits retryRequested) or "ready" (the
// content given as children).
Item {
    id: root

    property string status: "loading"
    property bool spinner: false
    property int skeletonRows: 3
    property string emptyTitle: KitText.emptyTitle
    property string emptyMessage
    property string emptyIcon: "inbox"
    property string errorTitle: KitText.errorTitle
    property string errorMessage: KitText.errorMessage
    property string retryText: KitText.retry
    default property alias content: contentHolder.data

    signal retryRequested

    implicitWidth: Tokens.contentMaxWidth
    implicitHeight: status === "loading" && !spinner ? skeletons.implicitHeight : message.implicitHeight

    Item {
        id: contentHolder
        width: parent.width
        height: parent.height
        visible: root.status === "ready"
    }

    Column {
        id: skeletons
        objectName: "stateSkeleton"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.status === "loading" && !root.spinner
        spacing: Tokens.space5
        Repeater {
            model: root.skeletonRows
            Row {
                width: parent.width
                spacing: Tokens.space4
                Skeleton {
                    width: Tokens.iconSizeLarge + Tokens.space2
                    height: width
                    radius: Tokens.radiusMedium
                }
                Skeleton {
                    width: parent.width - Tokens.iconSizeLarge - Tokens.space2 - parent.spacing
                    lines: 3
                }
            }
        }
    }

    BusyIndicator {
        objectName: "stateSpinner"
        anchors.centerIn: parent
        running: root.status === "loading" && root.spinner
        visible: running
    }

    Column {
        id: message
        objectName: "stateMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width, Tokens.dialogMaxWidth)
        visible: root.status === "empty" || root.status === "error"
        spacing: Tokens.space3

        Accessible.role: root.status === "error" ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: root.status === "error" ? root.errorTitle : root.emptyTitle

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Tokens.space16
            height: width
            radius: width / 2
            color: root.status === "error" ? Tokens.dangerSubtle : Tokens.surfaceMuted
            IconGlyph {
                anchors.centerIn: parent
                width: Tokens.iconSizeLarge - Tokens.space2
                height: width
                name: root.status === "error" ? "circle-alert" : root.emptyIcon
                color: root.status === "error" ? Tokens.textOnDangerSubtle : Tokens.textSecondary
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.status === "error" ? root.errorTitle : root.emptyTitle
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
            color: Tokens.textPrimary
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightHeading
        }
        Text {
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            text: root.status === "error" ? root.errorMessage : root.emptyMessage
            font.pixelSize: Tokens.textBody
            color: Tokens.textMuted
            wrapMode: Text.Wrap
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
        }
        Item {
            width: parent.width
            height: Tokens.space2
        }
        ActionButton {
            id: retryButton
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.status === "error"
            variant: "secondary"
            iconName: "refresh-cw"
            text: root.retryText
            onClicked: root.retryRequested()
        }
    }
}
