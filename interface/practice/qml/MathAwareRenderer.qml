import QtQuick
import Korvana.Style
import Korvana.Practice

// Text with TeX between dollar signs: display maths segments and wrapping inline segments.
Column {
    id: root

    property string text
    // Pre-parsed content (exam screens pass one per language); parsed from the text otherwise.
    property var parsedContent: null
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    readonly property var segments: parsedContent ? parsedContent : ContentTransforms.parseContent(text)

    // By count, so the next question's text reuses the segments (and their formula items) in place.
    Repeater {
        model: root.segments.length

        // Made from its address: the delegate names this type, so naming its type here would be a cycle.
        delegate: Qt.createComponent("MathAwareSegment.qml")
    }
}
