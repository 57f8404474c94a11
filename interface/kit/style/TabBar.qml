import QtQuick
import QtQuick.Templates as T

// Tabs on a muted track; the current tab is a raised pill.
T.TabBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset, contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset, contentHeight + topPadding + bottomPadding)
    padding: Tokens.space1
    spacing: Tokens.space1

    Accessible.role: Accessible.PageTabList

    contentItem: ListView {
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        snapMode: ListView.SnapToItem
        highlightMoveDuration: Tokens.durationNormal
        highlightResizeDuration: Tokens.durationNormal
        highlightFollowsCurrentItem: true
        highlightRangeMode: ListView.ApplyRange
        preferredHighlightBegin: Tokens.controlHeight
        preferredHighlightEnd: width - Tokens.controlHeight
        highlight: Rectangle {
            radius: Tokens.radiusSmall
            color: Tokens.surfaceRaised
            border.width: Tokens.borderWidth
            border.color: Tokens.border
        }
    }

    background: Rectangle {
        implicitHeight: Tokens.controlHeight
        radius: Tokens.radiusMedium
        color: Tokens.surfaceMuted
    }
}
