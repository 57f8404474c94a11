import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account

// The terms of service or the privacy policy, over 85 % of the window's height.
Sheet {
    id: sheet

    objectName: "legalSheet"
    property string document: "terms"
    readonly property var blocks: document === "terms" ? LegalDocuments.terms : LegalDocuments.privacy

    function show(which) {
        document = which === "privacy" ? "privacy" : "terms";
        open();
    }

    title: document === "terms" ? "Terms of Service" : "Privacy Policy"
    height: hostHeight * 0.85

    Flickable {
        width: parent.width
        height: sheet.height * 0.7
        contentHeight: blocksColumn.implicitHeight
        clip: true
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: blocksColumn

            width: parent.width
            spacing: Tokens.space2

            Repeater {
                model: sheet.blocks

                delegate: Label {
                    required property var modelData

                    width: blocksColumn.width
                    text: modelData.kind === "list" ? "• " + modelData.text : modelData.kind === "bold" ? "<b>" + modelData.bold + "</b> " + modelData.text : modelData.text
                    textFormat: modelData.kind === "bold" ? Text.StyledText : Text.PlainText
                    font.pixelSize: modelData.kind === "heading" ? Tokens.textTitle : modelData.kind === "subheading" ? Tokens.textBodyLarge : Tokens.textBody
                    font.weight: modelData.kind === "heading" || modelData.kind === "subheading" ? Tokens.weightSemiBold : Tokens.weightRegular
                    color: modelData.kind === "paragraph" || modelData.kind === "list" ? Tokens.textSecondary : Tokens.textPrimary
                    Accessible.role: modelData.kind === "heading" ? Accessible.Heading : Accessible.StaticText
                }
            }
        }
    }
}
