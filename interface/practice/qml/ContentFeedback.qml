import QtQuick
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// Thumbs up (like) and thumbs down (report) of a question.
RowLayout {
    id: control

    property string itemId
    property bool initiallyLiked: false

    signal reportRequested

    spacing: Tokens.space2

    ContentFeedbackState {
        id: state
        itemId: control.itemId
        initiallyLiked: control.initiallyLiked
        onReportRequested: control.reportRequested()
        onNotice: (kind, text) => {
            if (kind === "success")
                Toasts.showSuccessMessage("", text);
            else if (kind === "warning")
                Toasts.showWarningMessage(text);
            else
                Toasts.showDangerMessage(text);
        }
    }

    IconButton {
        iconName: "thumbs-up"
        label: "Mark as good content"
        checkable: true
        checked: state.state === "good"
        onClicked: state.thumbsUp()
    }
    IconButton {
        iconName: "thumbs-down"
        label: "Report issue with content"
        checkable: true
        checked: state.state === "bad"
        onClicked: state.thumbsDown()
    }
}
