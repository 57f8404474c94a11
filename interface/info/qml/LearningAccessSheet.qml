import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Info

// "My Learning Access": the user's active enrollments; the subscription card opens it.
Sheet {
    id: sheet

    objectName: "learningAccessSheet"
    title: I18n.t("info.title.learningAccess")

    property LearningAccess access: LearningAccess {
    }

    Label {
        width: parent.width
        visible: sheet.access.rows.length > 0
        text: sheet.access.header
        font.weight: Tokens.weightSemiBold
        wrapMode: Text.Wrap
    }

    Label {
        objectName: "learningAccessEmpty"
        width: parent.width
        visible: sheet.access.rows.length === 0
        horizontalAlignment: Text.AlignHCenter
        color: Tokens.textSecondary
        text: sheet.access.emptyText
    }

    // The rows scroll inside the sheet when they are more than it can hold.
    ListView {
        id: list

        width: parent.width
        height: Math.min(contentHeight, sheet.hostHeight / 2)
        clip: true
        spacing: Tokens.space3
        model: sheet.access.rows
        ScrollBar.vertical: ScrollBar {
        }

        delegate: Rectangle {
            id: row

            required property var modelData

            objectName: "learningAccessRow"
            width: list.width - Tokens.space3
            implicitHeight: details.implicitHeight + 2 * Tokens.space4
            radius: Tokens.radiusLarge
            color: Tokens.surface
            border.width: Tokens.borderWidth
            border.color: Tokens.border
            activeFocusOnTab: true
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.title + ", " + modelData.badge

            FocusRing {
                visible: row.activeFocus
                ringRadius: row.radius
            }

            Column {
                id: details

                anchors.fill: parent
                anchors.margins: Tokens.space4
                spacing: Tokens.space1

                Row {
                    width: parent.width
                    spacing: Tokens.space2

                    Label {
                        width: parent.width - badge.width - parent.spacing
                        text: row.modelData.caption
                        font.pixelSize: Tokens.textCaption
                        color: Tokens.success
                    }

                    Badge {
                        id: badge

                        text: row.modelData.badge
                        tone: row.modelData.badge === "Active" ? "success" : "warning"
                    }
                }

                Label {
                    width: parent.width
                    text: row.modelData.title
                    font.weight: Tokens.weightSemiBold
                    wrapMode: Text.Wrap
                }

                Label {
                    width: parent.width
                    text: I18n.t("info.access.memberSince", {
                            "date": row.modelData.memberSince
                        })
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textSecondary
                }

                Label {
                    width: parent.width
                    visible: row.modelData.fullAccessUntil !== ""
                    text: I18n.t("info.access.fullAccessUntil", {
                            "date": row.modelData.fullAccessUntil
                        })
                    font.pixelSize: Tokens.textLabel
                    color: Tokens.textSecondary
                }
            }
        }
    }
}
