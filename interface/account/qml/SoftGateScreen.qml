import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Info
import Korvana.Frame

// "/soft-gate": the exam categories the user prepares for, in the order chosen.
Rectangle {
    id: screen

    objectName: "softGateScreen"
    focus: true
    color: Tokens.background

    function continueIfChosen() {
        if (picker.selection.length > 0)
            picker.submit();
    }

    InterestPicker {
        id: picker

        onFinished: Router.backOr("/")
    }

    StateView {
        anchors.fill: parent
        anchors.bottomMargin: footer.height
        status: picker.status === "ready" ? (picker.sections.length === 0 ? "empty" : "ready") : picker.status
        spinner: true
        emptyTitle: "No categories available."
        onRetryRequested: picker.retry()

        Flickable {
            anchors.fill: parent
            contentHeight: body.implicitHeight + Tokens.space8 * 2
            clip: true
            ScrollBar.vertical: ScrollBar {
            }

            Column {
                id: body

                y: Tokens.space8
                x: Tokens.space8
                width: screen.width - Tokens.space8 * 2
                spacing: Tokens.space4

                Label {
                    text: "What are you preparing for?"
                    font.pixelSize: Tokens.textHeadline
                    font.weight: Tokens.weightBold
                    Accessible.role: Accessible.Heading
                }

                Label {
                    width: parent.width
                    color: Tokens.textSecondary
                    text: "Select the exams or topics you are interested in."
                }

                Repeater {
                    model: picker.sections

                    delegate: Column {
                        id: section

                        required property var modelData

                        width: body.width
                        spacing: Tokens.space2

                        SectionHeader {
                            width: parent.width
                            title: section.modelData.title
                        }

                        Label {
                            visible: section.modelData.items.length > 8
                            text: "Scroll"
                            color: Tokens.textMuted
                            font.pixelSize: Tokens.textCaption
                        }

                        Flow {
                            width: parent.width
                            spacing: Tokens.space4

                            Repeater {
                                model: section.modelData.items

                                delegate: ItemDelegate {
                                    id: tile

                                    required property var modelData
                                    readonly property int position: picker.selection.length >= 0 ? picker.position(modelData.id) : 0

                                    objectName: "interest-" + modelData.id
                                    width: Tokens.space16 * 2 + Tokens.space3
                                    height: Tokens.space16 * 2
                                    focusPolicy: Qt.StrongFocus
                                    highlighted: position > 0
                                    Accessible.role: Accessible.CheckBox
                                    Accessible.checkable: true
                                    Accessible.checked: position > 0
                                    Accessible.name: modelData.name
                                    onClicked: picker.toggle(modelData.id)
                                    // Enter continues, from any tile (the kit's delegates take Enter as a click; Space still toggles).
                                    function activateByKey() {
                                        screen.continueIfChosen();
                                    }

                                    background: Rectangle {
                                        radius: Tokens.radiusLarge
                                        color: tile.position > 0 ? Tokens.accentSubtle : Tokens.surface
                                        border.width: tile.position > 0 || tile.visualFocus ? Tokens.strokeWidth : Tokens.borderWidth
                                        border.color: tile.visualFocus ? Tokens.focusRing : tile.position > 0 ? Tokens.accent : Tokens.border
                                    }

                                    contentItem: Column {
                                        spacing: Tokens.space2

                                        Item {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            width: Tokens.iconSizeLarge
                                            height: Tokens.iconSizeLarge

                                            Image {
                                                id: picture

                                                anchors.fill: parent
                                                source: tile.modelData.image
                                                asynchronous: true
                                                fillMode: Image.PreserveAspectFit
                                                visible: status === Image.Ready
                                            }

                                            // The default picture, while the category's own is missing or loading.
                                            Icon {
                                                anchors.fill: parent
                                                visible: picture.status !== Image.Ready
                                                name: "book-open"
                                                size: Tokens.iconSizeLarge
                                                color: tile.position > 0 ? Tokens.accentText : Tokens.textSecondary
                                            }
                                        }

                                        Label {
                                            width: parent.width
                                            horizontalAlignment: Text.AlignHCenter
                                            text: tile.modelData.name
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                            font.pixelSize: Tokens.textLabel
                                        }
                                    }

                                    Badge {
                                        anchors.top: parent.top
                                        anchors.right: parent.right
                                        anchors.margins: Tokens.space2
                                        visible: tile.position > 0
                                        text: String(tile.position)
                                    }
                                }
                            }
                        }
                    }
                }

                // The guide video, after the tiles in the keyboard order.
                VideoBanner {
                    width: parent.width
                    key: "auth.interest_selection_how_to"
                }
            }
        }
    }

    Rectangle {
        id: footer

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Tokens.controlHeightLarge + Tokens.space4 * 2
        color: Tokens.surface

        Label {
            objectName: "selectedCount"
            anchors.left: parent.left
            anchors.leftMargin: Tokens.space8
            anchors.verticalCenter: parent.verticalCenter
            text: "Selected " + picker.selection.length + " " + picker.countWord
        }

        ActionButton {
            objectName: "softGateContinue"
            anchors.right: parent.right
            anchors.rightMargin: Tokens.space8
            anchors.verticalCenter: parent.verticalCenter
            text: "Continue"
            enabled: picker.selection.length > 0 && !picker.isSaving
            busy: picker.isSaving
            Accessible.name: text
            onClicked: picker.submit()
        }
    }
}
