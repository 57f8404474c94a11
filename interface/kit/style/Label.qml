import QtQuick
import QtQuick.Templates as T

// Body text in the primary text colour, with leading that keeps Devanagari marks inside the line.
T.Label {
    color: Tokens.textPrimary
    linkColor: Tokens.accentText
    font.pixelSize: Tokens.textBody
    lineHeightMode: Text.ProportionalHeight
    lineHeight: Tokens.lineHeightBody
    wrapMode: Text.Wrap
    topPadding: Tokens.halfLeading(font.pixelSize, lineHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
