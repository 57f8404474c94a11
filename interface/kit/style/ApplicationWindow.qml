import QtQuick
import QtQuick.Templates as T

T.ApplicationWindow {
    color: Tokens.background
    font.pixelSize: Tokens.textBody
}
