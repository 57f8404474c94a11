import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame
import Korvana.Info

// "/courses/[id]/study-materials": the course's study-material videos grouped by tag, two to a row;
// a card opens its video in the browser.
PageScaffold {
    id: screen

    objectName: "studyMaterialsScreen"
    title: I18n.t("info.title.studyMaterials")
    canGoBack: true
    focus: true

    readonly property string courseId: Router.params.id || ""

    onBackRequested: Router.backOr("/courses/" + courseId)

    VideoShelf {
        id: shelf

        kind: "study"
        courseId: screen.courseId
        language: I18n.language
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(parent.width, Tokens.contentMaxWidth)
            spacing: Tokens.space6

            // Three placeholder groups while loading.
            Repeater {
                model: shelf.status === "loading" ? 3 : 0

                delegate: Column {
                    objectName: "placeholderGroup"
                    width: parent.width
                    spacing: Tokens.space3

                    Skeleton {
                        width: parent.width / 3
                        height: Tokens.skeletonLine
                    }

                    Row {
                        width: parent.width
                        spacing: Tokens.space4

                        Repeater {
                            model: 2

                            delegate: Skeleton {
                                width: (parent.width - Tokens.space4) / 2
                                height: width * 9 / 16
                                radius: Tokens.radiusLarge
                            }
                        }
                    }
                }
            }

            StateView {
                width: parent.width
                visible: shelf.status === "error" || shelf.status === "empty"
                status: shelf.status
                emptyIcon: "inbox"
                emptyTitle: I18n.t("info.study.emptyTitle")
                emptyMessage: I18n.t("info.study.empty")
                errorTitle: I18n.t("info.study.errorTitle")
                errorMessage: I18n.t("info.common.checkConnection")
                onRetryRequested: shelf.retry()
            }

            VideoGrid {
                width: parent.width
                visible: shelf.status === "ready"
                shelf: shelf
                columns: 2
            }
        }
    }
}
