import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Courses
import Korvana.Frame

// The module screen: numbered header with the view-language switch, the module's topic headers and
// lesson rows with their chips, and the previous / next footer. What each row shows comes from
// CourseContent.moduleScreen; this file only draws it and reports presses.
PageScaffold {
    id: screen

    objectName: "moduleScreen"

    // The course detail (its `children`), or null while the course store loads it.
    property var course: null
    property bool courseFailed: false
    property string moduleId
    property bool pastMode: false
    property var pastCounts: ({})
    property var subjectiveCounts: ({})
    property bool subjectiveLoading: false
    property var pastNotes: []
    property string language: "np"

    readonly property var model: course ? CourseContent.moduleScreen(course, moduleId, pastCounts, subjectiveCounts, pastNotes, language, pastMode, subjectiveLoading) : ({})
    readonly property bool loaded: !!course || courseFailed
    readonly property bool found: model.found === true

    signal lessonPressed(var row)
    signal chipPressed(var row, var chip)
    signal lockedPressed
    signal moduleChosen(string moduleId)

    canGoBack: true
    title: found ? model.number + ". " + model.title : ""

    // The course map: on the left from 768 wide, behind a header button in a drawer below that.
    readonly property bool wide: width >= Tokens.sheetBreakpoint
    readonly property real mapWidth: wide && found ? Math.min(Tokens.sidePanelWidth, width * 0.3) : 0

    signal courseRequested

    actions: [
        IconButton {
            objectName: "courseMapButton"
            visible: screen.found && !screen.wide
            iconName: "list"
            label: I18n.choose("Course Map", "कोर्स नक्सा")
            onClicked: mapDrawer.open()
        },
        SegmentedControl {
            objectName: "viewLanguage"
            visible: screen.found
            model: ["EN", "ने"]
            currentIndex: screen.language === "en" ? 0 : 1
            onActivated: index => screen.language = index === 0 ? "en" : "np"
        }
    ]

    // "Module not found" only once the course has loaded (or failed) without the node.
    StateView {
        anchors.fill: parent
        visible: !screen.found
        status: !screen.loaded ? "loading" : "error"
        errorTitle: "Module not found or has been removed."
        errorMessage: ""
        retryText: "Go Back"
        onRetryRequested: screen.backRequested()
    }

    CourseMap {
        objectName: "courseMapPanel"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: screen.mapWidth
        visible: screen.wide && screen.found
        topLevel: screen.course ? screen.course.children || [] : []
        currentId: screen.moduleId
        language: screen.language
        onBackToCourse: screen.courseRequested()
        onModuleChosen: id => screen.moduleChosen(id)
    }

    SidePanel {
        id: mapDrawer

        objectName: "courseMapDrawer"
        edge: Qt.LeftEdge
        title: I18n.choose("Course Map", "कोर्स नक्सा")
        CourseMap {
            showTitle: false
            width: parent.width
            height: mapDrawer.height - Tokens.space16
            topLevel: screen.course ? screen.course.children || [] : []
            currentId: screen.moduleId
            language: screen.language
            onBackToCourse: {
                mapDrawer.close();
                screen.courseRequested();
            }
            onModuleChosen: id => {
                mapDrawer.close();
                screen.moduleChosen(id);
            }
            onDismissed: mapDrawer.close()
        }
    }

    ListView {
        id: list

        objectName: "lessonList"
        anchors.fill: parent
        anchors.leftMargin: screen.mapWidth > 0 ? screen.mapWidth + Tokens.space4 : 0
        anchors.bottomMargin: footer.visible ? footer.height + Tokens.space2 : 0
        visible: screen.found
        clip: true
        spacing: Tokens.space1
        model: screen.found ? screen.model.rows : []
        keyNavigationEnabled: true
        activeFocusOnTab: true

        header: Text {
            width: list.width
            visible: screen.found && screen.model.rows.length === 0
            height: visible ? implicitHeight + Tokens.space4 : 0
            text: "No lessons found in this module."
            color: Tokens.textMuted
            font.pixelSize: Tokens.textBody
        }

        delegate: Loader {
            required property var modelData
            objectName: "row-" + modelData.id
            width: ListView.view.width
            sourceComponent: modelData.kind === "header" ? headerRow : lessonRow
            onLoaded: item.row = modelData
        }
    }

    Component {
        id: headerRow

        Text {
            property var row: ({})
            leftPadding: Tokens.space3 + row.indent
            topPadding: Tokens.space3
            text: row.label || ""
            color: row.emphasised ? Tokens.textPrimary : Tokens.textSecondary
            font.pixelSize: row.emphasised ? Tokens.textBodyLarge : Tokens.textBody
            font.weight: row.emphasised ? Tokens.weightBold : Tokens.weightMedium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    Component {
        id: lessonRow

        Card {
            id: card

            property var row: ({})

            opacity: row.dimmed ? 0.45 : 1
            padding: Tokens.space3
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: (row.label || "") + (row.locked ? ", locked" : "")
            Keys.onReturnPressed: press()
            Keys.onSpacePressed: press()

            function press() {
                if (row.dimmed)
                    return;
                if (row.locked)
                    screen.lockedPressed();
                else if (!screen.pastMode)
                    screen.lessonPressed(row);
            }

            TapHandler {
                onTapped: card.press()
            }

            ColumnLayout {
                width: parent.width
                spacing: Tokens.space2
                RowLayout {
                    spacing: Tokens.space2
                    Icon {
                        name: card.row.locked ? "lock" : "file-text"
                        color: card.row.locked ? Tokens.textMuted : Tokens.accent
                    }
                    Text {
                        Layout.fillWidth: true
                        text: card.row.label || ""
                        wrapMode: Text.Wrap
                        color: Tokens.textPrimary
                        font.pixelSize: Tokens.textBody
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: Tokens.space2
                    Repeater {
                        model: card.row.chips || []
                        Chip {
                            required property var modelData
                            objectName: "chip-" + modelData.kind
                            Accessible.name: text + (card.row.locked ? ", locked" : "")
                            text: modelData.label + (modelData.count >= 0 ? " (" + modelData.count + ")" : "")
                            enabled: modelData.enabled
                            iconName: modelData.accent ? "" : "lock"
                            onClicked: card.row.locked ? screen.lockedPressed() : screen.chipPressed(card.row, modelData)
                        }
                    }
                    Text {
                        visible: card.row.comingSoon === true
                        text: "Coming Soon"
                        color: Tokens.textMuted
                        font.pixelSize: Tokens.textLabel
                    }
                    Skeleton {
                        visible: card.row.placeholder === true
                        width: 96
                        height: Tokens.space6
                    }
                }
            }
        }
    }

    // Previous / next module; hidden when there is neither.
    RowLayout {
        id: footer

        objectName: "moduleFooter"
        anchors.left: list.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: screen.found && screen.model.footerVisible
        spacing: Tokens.space3

        ActionButton {
            objectName: "previousModule"
            Layout.fillWidth: true
            enabled: screen.found && screen.model.previous.id !== undefined
            text: enabled ? screen.model.previous.caption + "\n" + screen.model.previous.title : "Start"
            onClicked: Qt.callLater(screen.moduleChosen, screen.model.previous.id)
        }
        ActionButton {
            objectName: "nextModule"
            Layout.fillWidth: true
            enabled: screen.found && screen.model.next.id !== undefined
            text: enabled ? screen.model.next.caption + "\n" + screen.model.next.title : "End"
            onClicked: Qt.callLater(screen.moduleChosen, screen.model.next.id)
        }
    }
}
