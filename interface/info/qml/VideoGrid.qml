import QtQuick
import Korvana.Style
import Korvana.Components
import Korvana.Info

// Video groups of a shelf: an optional heading with the count, then the cards `columns` to a row.
Column {
    id: grid

    property VideoShelf shelf
    property int columns: 2

    spacing: Tokens.space6

    Repeater {
        model: grid.shelf ? grid.shelf.groups : []

        delegate: Column {
            id: group

            required property var modelData

            width: grid.width
            spacing: Tokens.space3

            SectionHeader {
                width: parent.width
                visible: group.modelData.heading !== ""
                title: group.modelData.heading + " (" + group.modelData.count + ")"
                Accessible.role: Accessible.Heading
                Accessible.name: title
            }

            Flow {
                width: parent.width
                spacing: Tokens.space4

                Repeater {
                    model: group.modelData.videos

                    delegate: VideoCard {
                        required property var modelData

                        objectName: "videoCard"
                        width: (grid.width - (grid.columns - 1) * Tokens.space4) / grid.columns
                        video: modelData
                        onClicked: grid.shelf.open(modelData)
                    }
                }
            }
        }
    }
}
