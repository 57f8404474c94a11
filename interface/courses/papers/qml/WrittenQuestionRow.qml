import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// A row of a written paper: a section heading with its marks, or a question with its number, text,
// "Locked" and "Guided Answer". A question opens its answer page, or asks for access while locked.
Loader {
    id: row

    required property var modelData

    signal openRequested(string path)
    signal lockedPressed

    sourceComponent: modelData.kind === "section" ? section : question

    Component {
        id: section

        RowLayout {
            objectName: "paperSection-" + row.modelData.name
            width: row.width
            Text {
                Layout.fillWidth: true
                topPadding: Tokens.space3
                text: row.modelData.name
                font.pixelSize: Tokens.textBodyLarge
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Badge {
                Layout.alignment: Qt.AlignBottom
                visible: row.modelData.marksText !== ""
                text: row.modelData.marksText
            }
        }
    }

    Component {
        id: question

        T.ItemDelegate {
            id: control

            objectName: "paperQuestion-" + row.modelData.id
            focus: true
            width: row.width
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            padding: Tokens.space3
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.ListItem
            Accessible.name: row.modelData.number + ". " + row.modelData.text + (row.modelData.locked ? ", " + I18n.t("papers.paper.locked") : "") + (row.modelData.guided ? ", " + I18n.t("papers.paper.guided") : "")
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            onClicked: {
                if (row.modelData.locked)
                    row.lockedPressed();
                else
                    row.openRequested(row.modelData.path);
            }

            contentItem: RowLayout {
                spacing: Tokens.space3
                Text {
                    Layout.alignment: Qt.AlignTop
                    text: row.modelData.number
                    font.pixelSize: Tokens.textBody
                    font.weight: Tokens.weightBold
                    color: Tokens.accentText
                }
                Column {
                    Layout.fillWidth: true
                    spacing: Tokens.space1
                    Text {
                        width: parent.width
                        text: row.modelData.text
                        font.pixelSize: Tokens.textBody
                        color: Tokens.textPrimary
                        wrapMode: Text.Wrap
                        maximumLineCount: 4
                        elide: Text.ElideRight
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: Tokens.lineHeightBody
                    }
                    Row {
                        spacing: Tokens.space2
                        Badge {
                            visible: row.modelData.locked
                            text: I18n.t("papers.paper.locked")
                            tone: "danger"
                        }
                        Badge {
                            visible: row.modelData.guided
                            text: I18n.t("papers.paper.guided")
                            tone: "success"
                        }
                    }
                }
                Icon {
                    Layout.alignment: Qt.AlignVCenter
                    name: row.modelData.locked ? "lock" : "chevron-right"
                    color: Tokens.textMuted
                }
            }

            background: Rectangle {
                radius: Tokens.radiusMedium
                color: Tokens.surface
                border.color: Tokens.border
                border.width: Tokens.borderWidth
                Rectangle {
                    anchors.fill: parent
                    radius: parent.radius
                    color: Tokens.stateLayer
                    opacity: control.down ? Tokens.pressedOpacity : control.hovered ? Tokens.hoverOpacity : 0
                }
                FocusRing {
                    visible: control.visualFocus
                    ringRadius: parent.radius
                }
            }
        }
    }
}
