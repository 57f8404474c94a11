import QtQuick
import Korvana.Components
import Korvana.Practice

// The reasons of a report as chips; a press picks the reason on the form.
Flow {
    id: chips

    property ReportForm reportForm

    Repeater {
        model: chips.reportForm ? chips.reportForm.reasons : []
        delegate: FilterChip {
            required property string modelData
            // The chips this one belongs to: their form holds the choice.
            readonly property ReportReasonChips owner: parent as ReportReasonChips

            text: modelData
            // The chip exists a moment before it is placed in the row.
            checked: owner !== null && owner.reportForm.reason === modelData
            enabled: owner !== null && !owner.reportForm.submitting
            onClicked: if (owner !== null)
                owner.reportForm.reason = modelData
        }
    }
}
