import QtQuick
import QtQuick.Layouts
import Korvana.Components
import Korvana.Practice

// Five stars; a press sets the form's rating to that star.
RowLayout {
    id: stars

    property RateForm rateForm

    Repeater {
        model: 5
        delegate: IconButton {
            required property int index
            // The row this star sits in: its form holds the rating.
            readonly property RatingStars owner: parent as RatingStars

            iconName: "star"
            label: (index + 1) + " stars"
            checkable: true
            // The star exists a moment before it is placed in the row (and the form may come later).
            checked: owner !== null && owner.rateForm !== null && index < owner.rateForm.rating
            onClicked: if (owner !== null && owner.rateForm !== null)
                owner.rateForm.rating = index + 1
        }
    }
}
