import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvana.Style
import Korvana.Components
import Korvana.Practice

// The report sheet of a multiple-choice question (or, with `subjective`, of a written question).
// Cleared each time it opens; "Cancel" and closing run dismissed(); success runs succeeded().
Sheet {
    id: sheet

    property var question
    property string selectedAnswerId: ""
    property bool subjective: false

    signal succeeded
    signal dismissed

    title: "Report Issue"
    height: parent ? parent.height * 0.9 : implicitHeight
    onAboutToShow: form.clear()
    onClosed: sheet.dismissed()

    ReportForm {
        id: form
        subjective: sheet.subjective
        onSucceeded: sheet.succeeded()
    }

    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: Tokens.space3
        visible: !!sheet.question
        Label {
            text: sheet.subjective ? "Please help us maintain subjective answer quality." : "Please help us maintain quality."
            color: Tokens.textSecondary
        }
        ReportReasonChips {
            Layout.fillWidth: true
            spacing: Tokens.space2
            reportForm: form
        }
        Label {
            visible: form.reasonError.length > 0
            text: form.reasonError
            color: Tokens.danger
        }
        Label {
            text: "Additional Details"
            font.weight: Tokens.weightSemiBold
        }
        TextArea {
            id: details
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            placeholderText: "Describe the issue here..."
            wrapMode: TextEdit.Wrap
            readOnly: form.submitting
            text: form.details
            onTextChanged: if (text !== form.details)
                form.details = text
        }
        Label {
            Layout.alignment: Qt.AlignRight
            text: form.detailsLength + "/2000"
            font.pixelSize: Tokens.textCaption
            color: form.detailsLength >= 2000 ? Tokens.danger : Tokens.textSecondary
        }
        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            ActionButton {
                variant: "secondary"
                text: "Cancel"
                onClicked: sheet.close()
            }
            ActionButton {
                text: "Submit"
                enabled: form.canSubmit
                busy: form.submitting
                onClicked: form.submit(sheet.question, sheet.selectedAnswerId)
            }
        }
    }
}
