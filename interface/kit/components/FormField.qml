import QtQuick
import Korvana.Style

// A labelled text field with an optional help or error line under it.
Column {
    id: root

    property string label
    property string helperText
    property string errorText
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property alias field: field
    readonly property bool hasError: errorText !== ""

    signal accepted

    spacing: Tokens.space1 + Tokens.space1 / 2

    Text {
        text: root.label
        visible: text !== ""
        font.pixelSize: Tokens.textLabel
        font.weight: Tokens.weightMedium
        color: Tokens.textPrimary
    }
    TextField {
        id: field
        width: root.width
        error: root.hasError
        Accessible.name: root.label
        Accessible.description: root.hasError ? root.errorText : root.helperText
        onAccepted: root.accepted()
    }
    Row {
        spacing: Tokens.space1
        visible: root.hasError || root.helperText !== ""
        IconGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.hasError
            width: Tokens.iconSizeSmall
            height: Tokens.iconSizeSmall
            name: "circle-alert"
            color: Tokens.danger
        }
        Text {
            objectName: "formFieldMessage"
            text: root.hasError ? root.errorText : root.helperText
            font.pixelSize: Tokens.textCaption
            color: root.hasError ? Tokens.danger : Tokens.textMuted
            lineHeightMode: Text.ProportionalHeight
            lineHeight: Tokens.lineHeightBody
        }
    }
}
