import QtQuick
import Korvana.Style
import Korvana.Frame

// The loading placeholder: a blank view in the background colour while the gates decide.
Rectangle {
    objectName: "loadingView"
    color: Tokens.background
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Loading")
}
