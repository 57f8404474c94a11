import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Frame
import Korvana.Host
import Korvana.Info

// "/login": Google sign-in through the browser; the password sign-in only in reviewer mode.
Rectangle {
    id: screen

    objectName: "loginScreen"
    focus: true
    color: Tokens.background

    GoogleSignIn {
        id: google
    }

    RemoteConfig {
        id: remoteConfig
    }

    ActionButton {
        id: contactButton

        objectName: "contactUsButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Tokens.space4
        variant: "ghost"
        text: "Contact us"
        Accessible.name: text
        onClicked: contactSheet.open()
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: Tokens.space16
        contentHeight: column.implicitHeight + Tokens.space8
        clip: true

        Column {
            id: column

            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(screen.width - Tokens.space8 * 2, Tokens.dialogMaxWidth)
            spacing: Tokens.space4

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Tokens.space16
                height: Tokens.space16
                radius: Tokens.radiusXLarge
                color: Tokens.accent

                Label {
                    anchors.centerIn: parent
                    text: "K"
                    color: Tokens.textOnAccent
                    font.pixelSize: Tokens.textDisplay
                    font.weight: Tokens.weightBold
                }
            }

            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "KorVana"
                font.pixelSize: Tokens.textDisplay
                font.weight: Tokens.weightBold
                Accessible.role: Accessible.Heading
            }

            Item {
                width: 1
                height: Tokens.space4
            }

            ActionButton {
                id: googleButton

                objectName: "googleSignInButton"
                width: parent.width
                text: google.buttonText
                iconName: google.isLoading ? "" : "arrow-right"
                busy: google.isLoading
                enabled: !google.isLoading
                focus: true
                Accessible.name: text
                onClicked: google.signIn()
            }

            Card {
                objectName: "continueInBrowser"
                width: parent.width
                visible: google.isContinuingInBrowser

                Column {
                    width: parent.width
                    spacing: Tokens.space2

                    Label {
                        width: parent.width
                        text: "Continue in your browser"
                        font.weight: Tokens.weightSemiBold
                    }

                    Label {
                        width: parent.width
                        color: Tokens.textSecondary
                        text: "Choose your Google account in the browser window that opened. You will come back here once you are signed in."
                    }

                    ActionButton {
                        objectName: "cancelGoogleSignIn"
                        variant: "secondary"
                        text: "Cancel"
                        Accessible.name: text
                        onClicked: google.cancel()
                    }
                }
            }

            ActionButton {
                objectName: "emailSignInButton"
                width: parent.width
                visible: remoteConfig.isReviewerModeEnabled
                variant: "secondary"
                text: "Sign in with Email"
                Accessible.name: text
                onClicked: Router.push("/login-email")
            }

            ActionButton {
                objectName: "chatWithUsButton"
                width: parent.width
                variant: "ghost"
                text: "Chat with US"
                Accessible.name: text
                onClicked: ExternalLinks.openWhatsApp("", "Hello! I need help with signing in.")
            }

            VideoBanner {
                width: parent.width
                key: "auth.login_how_to"
            }

            Label {
                objectName: "consentLine"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                color: Tokens.textSecondary
                font.pixelSize: Tokens.textCaption
                textFormat: Text.StyledText
                text: "I confirm that I have read and agree to KorVana's <a href=\"terms\">Terms of Use</a> and <a href=\"privacy\">Privacy Policy</a>"
                Accessible.name: "I confirm that I have read and agree to KorVana's Terms of Use and Privacy Policy"
                onLinkActivated: link => legalSheet.show(link)
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: Tokens.space2

                ActionButton {
                    objectName: "termsLink"
                    variant: "ghost"
                    text: "Terms of Use"
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    onClicked: legalSheet.show("terms")
                }

                ActionButton {
                    objectName: "privacyLink"
                    variant: "ghost"
                    text: "Privacy Policy"
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    onClicked: legalSheet.show("privacy")
                }
            }
        }
    }

    Sheet {
        id: contactSheet

        parent: screen
        title: "Contact Us"
        // The keyboard goes back to the button that opened the sheet.
        onClosed: contactButton.forceActiveFocus(Qt.TabFocusReason)

        Column {
            width: parent.width
            spacing: Tokens.space1

            ListRow {
                width: parent.width
                text: "Follow us on TikTok"
                onClicked: ExternalLinks.openExternalLink("https://www.tiktok.com/@korvana")
            }

            ListRow {
                width: parent.width
                text: "Visit our Website"
                onClicked: ExternalLinks.openExternalLink("https://korvana.com")
            }

            ListRow {
                width: parent.width
                text: "Call us"
                subtitle: ExternalLinks.supportPhone
                onClicked: ExternalLinks.makePhoneCall()
            }
        }
    }

    LegalSheet {
        id: legalSheet

        parent: screen
    }
}
