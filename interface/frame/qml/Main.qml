import QtQuick

// Root of the main window's content. Shows the loading placeholder until the frame takes over.
Item {
    id: root

    objectName: "korvanaRoot"

    LoadingView {
        anchors.fill: parent
    }
}
