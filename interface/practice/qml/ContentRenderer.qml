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
    property real fontSize: Tokens.textBodyLarge
    property real lineHeight: Math.round(Tokens.textBodyLarge * Tokens.lineHeightBody)
    property color textColor: Tokens.textPrimary
    property color mathColor: textColor
    property color linkColor: Tokens.accentText
    property string fontFamily: ""
    property int fontWeight: Font.Normal
    property real readerScale: 1

    readonly property string text: LanguageStore.selectTranslation(content ?? "", language.length > 0 ? language : LanguageStore.language)
    readonly property string kind: hasMarkdown ? "markdown" : (hasMath || text.indexOf("$") >= 0) ? "math" : "plain"

    implicitHeight: loader.item ? (loader.item as Item).implicitHeight : 0
    implicitWidth: loader.item ? (loader.item as Item).implicitWidth : 0

    Loader {
        id: loader

        width: root.width
        sourceComponent: root.kind === "markdown" ? markdown : root.kind === "math" ? mathAware : plain
    }

    // Each kind reads the settings from the renderer that holds the loader it is loaded into.
    Component {
        id: markdown

        MarkdownRenderer {
            id: markdownText

            readonly property ContentRenderer host: parent.parent as ContentRenderer

            width: markdownText.host.width
            text: ContentTransforms.preProcessMarkdown(markdownText.host.text)
            fontSize: markdownText.host.fontSize
            lineHeight: markdownText.host.lineHeight
            textColor: markdownText.host.textColor
            mathColor: markdownText.host.mathColor
            linkColor: markdownText.host.linkColor
            fontFamily: markdownText.host.fontFamily
            fontWeight: markdownText.host.fontWeight
            readerScale: markdownText.host.readerScale
        }
    }

    Component {
        id: mathAware

        MathAwareRenderer {
            id: mathText

            readonly property ContentRenderer host: parent.parent as ContentRenderer

            width: mathText.host.width
            text: mathText.host.text
            parsedContent: mathText.host.parsedContent
            fontSize: mathText.host.fontSize
            lineHeight: mathText.host.lineHeight
            textColor: mathText.host.textColor
            mathColor: mathText.host.mathColor
            fontFamily: mathText.host.fontFamily
            fontWeight: mathText.host.fontWeight
            readerScale: mathText.host.readerScale
        }
    }

    Component {
        id: plain

        Text {
            id: plainText

            readonly property ContentRenderer host: parent.parent as ContentRenderer

            width: plainText.host.width
            text: plainText.host.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: plainText.host.textColor
            font.pixelSize: plainText.host.fontSize
            font.family: plainText.host.fontFamily.length > 0 ? plainText.host.fontFamily : Application.font.family
            font.weight: plainText.host.fontWeight
            lineHeight: plainText.host.lineHeight
            lineHeightMode: Text.FixedHeight
        }
    }
}
