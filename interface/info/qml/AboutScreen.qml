import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Frame

// "/about": what the service stands for, and "Go back".
PageScaffold {
    id: screen

    objectName: "aboutScreen"
    title: "About"
    canGoBack: true
    focus: true

    onBackRequested: Router.backOr("/")

    readonly property var sections: [{
            "title": "Our Goal",
            "body": "Korvana helps every candidate prepare for public service and entrance examinations with the same material, wherever they live: practice questions, notes, past papers and mock exams in one place, in English and Nepali."
        }, {
            "title": "Our Motto",
            "body": "Practise a little every day, learn from every mistake, and walk into the exam hall prepared."
        }, {
            "title": "Our Vision",
            "body": "A country where the quality of exam preparation no longer depends on a candidate's city, school or budget."
        }, {
            "title": "Community & Collaboration",
            "body": "Teachers, subject experts and successful candidates write and review our questions. Every report a learner sends about a question is read and answered, and corrections reach everyone."
        }, {
            "title": "Our Commitment",
            "body": "We keep our content accurate and current with each syllabus change, we protect the data you trust us with, and we keep a free path through the app for everyone."
        }]

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        Column {
            width: Math.min(parent.width, Tokens.contentMaxWidth)
            spacing: Tokens.space5

            Repeater {
                model: screen.sections

                delegate: Column {
                    required property var modelData

                    width: parent.width
                    spacing: Tokens.space2

                    Label {
                        width: parent.width
                        text: modelData.title
                        font.pixelSize: Tokens.textTitle
                        font.weight: Tokens.weightSemiBold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }

                    Label {
                        width: parent.width
                        text: modelData.body
                        wrapMode: Text.Wrap
                        color: Tokens.textSecondary
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: Tokens.lineHeightBody
                    }
                }
            }

            ActionButton {
                objectName: "aboutGoBack"
                variant: "secondary"
                text: "Go back"
                focus: true
                Accessible.name: text
                onClicked: Router.backOr("/")
            }
        }
    }
}
