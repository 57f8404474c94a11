import QtQuick
import Korvana.Style as K

// One page of the gallery: a heading, a line saying what the component is for, and the samples.
Flickable {
    id: page

    property string title
    property string summary
    default property alias samples: sampleColumn.data

    contentWidth: width
    contentHeight: column.implicitHeight + 2 * K.Tokens.space8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    Column {
        id: column
        x: K.Tokens.space10
        y: K.Tokens.space8
        width: Math.min(page.width - 2 * K.Tokens.space10, K.Tokens.contentMaxWidth + K.Tokens.space16 * 2)
        spacing: K.Tokens.space6

        Column {
            width: parent.width
            spacing: K.Tokens.space1
            Text {
                width: parent.width
                text: page.title
                font.pixelSize: K.Tokens.textDisplay
                font.weight: K.Tokens.weightBold
                color: K.Tokens.textPrimary
                lineHeightMode: Text.ProportionalHeight
                lineHeight: K.Tokens.lineHeightHeading
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: page.summary
                font.pixelSize: K.Tokens.textBody
                color: K.Tokens.textMuted
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: K.Tokens.lineHeightBody
            }
        }
        Column {
            id: sampleColumn
            width: parent.width
            spacing: K.Tokens.space6
        }
    }
}
