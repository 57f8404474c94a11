import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Info

// `VideoBanner`: a screen's guide video (placement `key`): the thumbnail with a play mark that pulses
// while the window is active, the label, the title and "Watch video". Nothing at all while it loads,
// after a failed read, or when the placement has no video.
Rectangle {
    id: banner

    property alias key: bannerState.key
    property alias courseId: bannerState.courseId
    property string label: I18n.t("info.video.guide")

    objectName: "videoBanner"
    visible: bannerState.shown
    implicitHeight: visible ? row.implicitHeight + 2 * Tokens.space3 : 0
    radius: Tokens.radiusLarge
    color: Tokens.surface
    border.width: Tokens.borderWidth
    border.color: Tokens.border

    VideoBannerState {
        id: bannerState

        language: I18n.language
    }

    Row {
        id: row

        anchors.fill: parent
        anchors.margins: Tokens.space3
        spacing: Tokens.space3

        Rectangle {
            id: thumb

            width: Tokens.sidePanelWidth / 3
            height: Math.round(width * 9 / 16)
            radius: Tokens.radiusMedium
            clip: true
            color: Tokens.surfaceMuted

            Image {
                anchors.fill: parent
                source: ThumbnailCache.revision >= 0 ? ThumbnailCache.source(bannerState.video.thumbnail || "") : ""
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: width
                sourceSize.height: height
            }

            Rectangle {
                id: mark

                anchors.centerIn: parent
                width: Tokens.iconSize + Tokens.space3
                height: width
                radius: width / 2
                color: Tokens.accent

                Icon {
                    anchors.centerIn: parent
                    name: "circle-play"
                    color: Tokens.textOnAccent
                }

                SequentialAnimation on opacity  {
                    running: banner.visible && Qt.application.state === Qt.ApplicationActive
                    loops: Animation.Infinite
                    alwaysRunToEnd: true

                    NumberAnimation {
                        to: Tokens.disabledOpacity
                        duration: Tokens.durationSlow * 2
                    }

                    NumberAnimation {
                        to: 1
                        duration: Tokens.durationSlow * 2
                    }
                }
            }
        }

        Column {
            width: row.width - thumb.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: Tokens.space1

            Label {
                text: banner.label
                font.pixelSize: Tokens.textCaption
                color: Tokens.accentText
            }

            Label {
                width: parent.width
                text: bannerState.video.title || ""
                font.weight: Tokens.weightSemiBold
                elide: Text.ElideRight
            }

            ActionButton {
                objectName: "watchVideo"
                variant: "ghost"
                text: I18n.t("info.video.watch")
                Accessible.name: text + ": " + (bannerState.video.title || "")
                onClicked: bannerState.open()
            }
        }
    }
}
