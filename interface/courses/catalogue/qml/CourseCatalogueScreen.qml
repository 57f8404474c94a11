import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Backend
import Korvana.Frame
import Korvana.Courses

// The catalogue ("/courses"): category chips, the filter bar under "Browse All", and the course grid
// that loads further pages as the end comes near. CourseCatalogue decides what shows; arrow keys move
// through the grid and Enter opens the course.
PageScaffold {
    id: screen

    objectName: "courseCatalogueScreen"

    readonly property alias catalogue: logic

    title: label(logic.title)

    // The catalogue's fixed texts in the interface language (the logic keeps them in English).
    function label(english) {
        return I18n.t("catalogue.label." + english);
    }

    CourseCatalogue {
        id: logic
        isAdmin: !!AuthProvider.profile && AuthProvider.profile.role === "admin"
        language: I18n.language
    }

    function openCourse(id) {
        Router.push("/courses/" + id);
    }

    Column {
        id: top

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Tokens.space3

        Flow {
            objectName: "categoryChips"
            width: parent.width
            spacing: Tokens.space2

            FilterChip {
                objectName: "chipAll"
                text: screen.label("All")
                checked: logic.selection === "all"
                onClicked: logic.selectAll()
            }
            FilterChip {
                objectName: "chipMyCourses"
                text: screen.label("My Courses")
                checked: logic.selection === "mine"
                onClicked: logic.selectMyCourses()
            }
            Repeater {
                model: logic.categoryChips
                FilterChip {
                    required property var modelData
                    text: modelData.label
                    checked: logic.selection === "category" && logic.categoryId === modelData.id
                    onClicked: logic.selectCategory(modelData.id)
                }
            }
            Repeater {
                model: logic.categoriesLoading ? 3 : 0
                Skeleton {
                    width: 72
                    height: Tokens.space6
                    radius: height / 2
                }
            }
        }

        SectionHeader {
            visible: logic.selection === "all"
            width: parent.width
            title: screen.label("Browse All")
        }

        Flow {
            objectName: "filterBar"
            visible: logic.selection === "all"
            width: parent.width
            spacing: Tokens.space2

            Repeater {
                model: logic.filterLabels
                FilterChip {
                    required property string modelData
                    text: screen.label(modelData)
                    checked: logic.activeFilter === modelData
                    onClicked: logic.pressFilter(modelData)
                }
            }
            FilterChip {
                objectName: "hiddenToggle"
                visible: logic.isAdmin
                text: screen.label(logic.hiddenToggleLabel)
                checked: logic.showHidden
                onClicked: logic.toggleHidden()
            }
        }
    }

    StateView {
        anchors.top: top.bottom
        anchors.topMargin: Tokens.space4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        status: logic.status
        skeletonRows: 6
        emptyTitle: screen.label(logic.emptyText)
        emptyMessage: ""
        onRetryRequested: logic.retry()

        GridView {
            id: grid

            objectName: "courseGrid"
            anchors.fill: parent
            clip: true
            focus: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            model: logic.cardModel
            readonly property int columns: Math.max(1, Math.floor(width / 296))
            cellWidth: Math.floor(width / columns)
            cellHeight: cellWidth * 9 / 16 + 96
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
            }

            onContentYChanged: logic.viewMoved(contentY - originY, height, contentHeight)
            onContentHeightChanged: logic.viewMoved(contentY - originY, height, contentHeight)

            // A focus scope per cell, so that the card inside holds the keyboard while its cell is current.
            delegate: FocusScope {
                id: cell

                required property string cardId
                required property string title
                required property string subtitle
                required property string imageUrl
                required property string statusBadge
                required property bool showOffer

                width: grid.cellWidth
                height: grid.cellHeight

                CourseCard {
                    id: card

                    objectName: "courseCard"
                    anchors.fill: parent
                    anchors.margins: Tokens.space2
                    focus: true
                    title: cell.title
                    subtitle: cell.subtitle
                    imageUrl: cell.imageUrl
                    statusBadge: cell.statusBadge
                    showOffer: cell.showOffer
                    badgeText: screen.label(cell.statusBadge)
                    offerText: screen.label("OFFER")
                    onClicked: screen.openCourse(cell.cardId)

                    // The grid's current card while the grid holds the keyboard.
                    FocusRing {
                        visible: cell.GridView.isCurrentItem && grid.activeFocus && !card.visualFocus
                        ringRadius: Tokens.radiusLarge
                    }
                }
            }

            footer: Item {
                width: grid.width
                height: logic.fetchingNextPage ? 64 : 0
                BusyIndicator {
                    anchors.centerIn: parent
                    running: logic.fetchingNextPage
                    visible: running
                }
            }
        }
    }
}
