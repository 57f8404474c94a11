import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// The rating dialog: stars, then (for 1–3 stars) a written note. 4 or 5 stars send at once and open
// the store listing (an address from the settings).
Dialog {
    id: dialog

    property string storeListingUrl: ""

    signal closeRequested
    signal rated

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(Tokens.dialogMaxWidth, (parent ? parent.width : Tokens.dialogMaxWidth) - 2 * Tokens.space6)
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: form.reset()
    onRejected: dialog.closeRequested()

    Overlay.modal: Rectangle {
        color: Tokens.scrim
    }
    // A press on the dimmed backdrop asks to close. The overlay takes presses on a modal popup's
    // backdrop itself, so a handler inside the backdrop would never see them.
    Overlay.onReleased: if (dialog.opened)
        dialog.closeRequested()

    RateForm {
        id: form
        storeListingUrl: dialog.storeListingUrl
        onSucceeded: dialog.rated()
        onCloseRequested: dialog.closeRequested()
    }

    contentItem: ColumnLayout {
        spacing: Tokens.space3
        Label {
            text: form.step === 1 ? "Rate Your Experience" : "How can we improve?"
            font.pixelSize: Tokens.textTitle
            font.weight: Tokens.weightSemiBold
        }
        Label {
            text: form.step === 1 ? "Let us know how we're doing" : "Your feedback matters"
            color: Tokens.textSecondary
        }
        RatingStars {
            visible: form.step === 1
            Layout.alignment: Qt.AlignHCenter
            rateForm: form
        }
        RowLayout {
            visible: form.step === 1
            Layout.fillWidth: true
            Label {
                text: "Poor"
                font.pixelSize: Tokens.textCaption
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                text: "Excellent"
                font.pixelSize: Tokens.textCaption
            }
        }
        Label {
            visible: form.step === 2
            text: "Help us improve!"
        }
        TextArea {
            visible: form.step === 2
            Layout.fillWidth: true
            Layout.preferredHeight: 100
            placeholderText: "Share what we could do better..."
            text: form.feedback
            onTextChanged: if (text !== form.feedback)
                form.feedback = text
        }
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            ActionButton {
                variant: "secondary"
                text: form.step === 1 ? "Not now" : "Back"
                onClicked: form.step === 1 ? dialog.closeRequested() : form.back()
            }
            ActionButton {
                text: form.step === 1 ? "Continue" : "Submit"
                enabled: form.step === 1 ? form.canContinue : form.canSubmit
                busy: form.sending
                onClicked: form.step === 1 ? form.continueRating() : form.submitFeedbackText()
            }
        }
    }
}
