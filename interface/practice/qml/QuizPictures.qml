import QtQuick
import QtQuick.Controls
import Korvana.Style

// The pictures of a question, each over "Tap to zoom"; a press asks for it full size.
Column {
    id: pictures

    property var media: []

    signal zoomRequested(string url)

    spacing: Tokens.space3

    Repeater {
        model: pictures.media
        delegate: Column {
            id: picture

            required property var modelData
            // The pictures this one belongs to: their width bounds it, their signal zooms it.
            readonly property QuizPictures owner: parent as QuizPictures

            spacing: Tokens.space1
            Image {
                source: picture.modelData.media_url
                width: Math.min(Tokens.questionPictureMaxWidth, picture.owner.width)
                height: Tokens.questionPictureHeight
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                MouseArea {
                    anchors.fill: parent
                    onClicked: picture.owner.zoomRequested(picture.modelData.media_url)
                }
            }
            Label {
                text: "Tap to zoom"
                font.pixelSize: Tokens.textCaption
                color: Tokens.textSecondary
            }
        }
    }
}
