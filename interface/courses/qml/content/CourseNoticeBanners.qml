import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Courses

// The banner notices of one position: title (else "Course update"), message, an icon and tone by type,
// and a close button on dismissible ones. A closed banner fades out and stays closed for the run.
Column {
    id: banners

    property CourseNoticeBoard board
    property string position: "top"

    objectName: "noticeBanners-" + position
    spacing: Tokens.space2
    visible: repeater.count > 0

    Repeater {
        id: repeater

        model: banners.board && banners.board.notices && banners.board.notices.isSuccess ? banners.board.banners(banners.position) : []

        delegate: Rectangle {
            id: banner

            required property var modelData
            readonly property CourseNoticeBoard board: banners.board
            readonly property color ink: modelData.tone === "warning" ? Tokens.textOnWarningSubtle : modelData.tone === "danger" ? Tokens.textOnDangerSubtle : modelData.tone === "success" ? Tokens.textOnSuccessSubtle : Tokens.textOnAccentSubtle

            objectName: "noticeBanner-" + modelData.index
            width: parent ? parent.width : 0
            implicitHeight: row.implicitHeight + 2 * Tokens.space3
            radius: Tokens.radiusLarge
            color: modelData.tone === "warning" ? Tokens.warningSubtle : modelData.tone === "danger" ? Tokens.dangerSubtle : modelData.tone === "success" ? Tokens.successSubtle : Tokens.accentSubtle
            Accessible.role: Accessible.AlertMessage
            Accessible.name: modelData.title + ". " + modelData.message

            // The banner fades over 220 ms before it is remembered as closed.
            NumberAnimation {
                id: fade

                target: banner
                property: "opacity"
                to: 0
                duration: 220
                onFinished: if (banner.board)
                    banner.board.closeBanner(banner.modelData.index)
            }

            RowLayout {
                id: row

                anchors.fill: parent
                anchors.margins: Tokens.space3
                spacing: Tokens.space3

                Icon {
                    Layout.alignment: Qt.AlignTop
                    name: banner.modelData.icon
                    color: banner.ink
                }
                Column {
                    Layout.fillWidth: true
                    spacing: Tokens.space1
                    Text {
                        width: parent.width
                        text: banner.modelData.title
                        font.pixelSize: Tokens.textBody
                        font.weight: Tokens.weightSemiBold
                        color: banner.ink
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: parent.width
                        text: banner.modelData.message
                        font.pixelSize: Tokens.textLabel
                        color: banner.ink
                        wrapMode: Text.Wrap
                    }
                }
                IconButton {
                    objectName: "noticeClose-" + banner.modelData.index
                    Layout.alignment: Qt.AlignTop
                    visible: banner.modelData.dismissible === true
                    iconName: "x"
                    label: I18n.t("papers.notice.close")
                    onClicked: fade.start()
                }
            }
        }
    }
}
