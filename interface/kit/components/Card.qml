import QtQuick
import QtQuick.Templates as T
import Korvana.Style

// A raised surface grouping related content, with an optional title and subtitle above it.
T.Pane {
    id: control

    property string title
    property string subtitle
    property int elevation: 1
    default property alias body: bodyColumn.data

    implicitWidth: Math.max(implicitBackgroundWidth, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, contentHeight + topPadding + bottomPadding)
    padding: Tokens.space5

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    // This component's own parts, never replaced by a style: their ids need no deferral.
    // qmllint disable deferred-property-id
    contentItem: Column {
        spacing: Tokens.space3
        Column {
            width: parent.width
            visible: control.title !== "" || control.subtitle !== ""
            spacing: Tokens.space1
            Text {
                width: parent.width
                visible: text !== ""
                text: control.title
                font.pixelSize: Tokens.textBodyLarge
                font.weight: Tokens.weightSemiBold
                color: Tokens.textPrimary
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightHeading
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: control.subtitle
                font.pixelSize: Tokens.textLabel
                color: Tokens.textMuted
                wrapMode: Text.Wrap
                lineHeightMode: Text.ProportionalHeight
                lineHeight: Tokens.lineHeightBody
            }
        }
        Column {
            id: bodyColumn
            width: parent.width
            spacing: Tokens.space3
        }
    }

    background: Rectangle {
        radius: Tokens.radiusLarge
        color: Tokens.surface
        border.width: Tokens.borderWidth
        border.color: Tokens.border
        Shadow {
            level: control.elevation
            radius: parent.radius
        }
    }
}
