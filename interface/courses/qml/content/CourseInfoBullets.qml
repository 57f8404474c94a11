import QtQuick
import Korvana.Style
import Korvana.Components

// A titled bullet list of the information sheet; hidden without lines.
Card {
    id: card

    property var lines: []

    visible: lines.length > 0

    Repeater {
        model: card.lines
        delegate: Row {
            required property string modelData
            width: parent ? parent.width : 0
            spacing: Tokens.space2
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData
            Rectangle {
                y: (bulletText.font.pixelSize * Tokens.lineHeightBody - height) / 2
                width: Tokens.space2
                height: width
                radius: width / 2
                color: Tokens.accent
            }
            Text {
                id: bulletText
                width: parent.width - Tokens.space4
                text: modelData
                font.pixelSize: Tokens.textBody
                color: Tokens.textPrimary
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightBody
            }
        }
    }
}
