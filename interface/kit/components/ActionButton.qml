import QtQuick
import Korvana.Style

// A button of the kit: `variant` "primary" (default), "secondary", "ghost" or "danger"; `busy` shows a
// spinner and takes no presses; `iconName` puts an icon before the text.
Button {
    property string iconName

    variant: "primary"
    icon.name: iconName
}
