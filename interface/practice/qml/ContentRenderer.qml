import QtQuick
import Korvana.Style
import Korvana.Frame
import Korvana.Practice

// Every question, answer and explanation text: markdown when the record says so, TeX maths
// between dollar signs, otherwise plain text.
Item {
    id: root

    // A string or a bilingual object {en, np}.
    property var content
    property bool hasMath: false
    property bool hasMarkdown: false
    // "en" or "np"; empty follows the language store.
    property string language: ""
    property var parsedContent: null
    property real fontSize: 17
    property real lineHeight: 26
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property color linkColor: Tokens.accentText
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    readonly property string text: LanguageStore.selectTranslation(content ?? "", language.length > 0 ? language : LanguageStore.language)
    readonly property string kind: hasMarkdown ? "markdown" : (hasMath || text.indexOf("$") >= 0) ? "math" : "plain"

    implicitHeight: loader.item ? loader.item.implicitHeight : 0
    implicitWidth: loader.item ? loader.item.implicitWidth : 0

    Loader {
        id: loader

        width: root.width
        sourceComponent: root.kind === "markdown" ? markdown : root.kind === "math" ? mathAware : plain
    }

    Component {
        id: markdown

        MarkdownRenderer {
            width: root.width
            text: ContentTransforms.preProcessMarkdown(root.text)
            fontSize: root.fontSize
            lineHeight: root.lineHeight
            textColor: root.textColor
            mathColor: root.mathColor
            linkColor: root.linkColor
            fontFamily: root.fontFamily
            fontWeight: root.fontWeight
            readerScale: root.readerScale
        }
    }

    Component {
        id: mathAware

        MathAwareRenderer {
            width: root.width
            text: root.text
            parsedContent: root.parsedContent
            fontSize: root.fontSize
            lineHeight: root.lineHeight
            textColor: root.textColor
            mathColor: root.mathColor
            fontFamily: root.fontFamily
            fontWeight: root.fontWeight
            readerScale: root.readerScale
        }
    }

    Component {
        id: plain

        Text {
            width: root.width
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.textColor
            font.pixelSize: root.fontSize
            font.family: root.fontFamily.length > 0 ? root.fontFamily : Qt.application.font.family
            font.weight: root.fontWeight
            lineHeight: root.lineHeight
            lineHeightMode: Text.FixedHeight
        }
    }
}
