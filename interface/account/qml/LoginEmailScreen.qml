import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Frame

// "/login-email": the reviewers' password sign-in, only while reviewer mode is on.
Rectangle {
    id: screen

    objectName: "loginEmailScreen"
    focus: true
    color: Tokens.background

    RemoteConfig {
        id: remoteConfig

        onChanged: {
            screen.leaveUnlessReviewerMode();
            screen.focusForm();
        }
    }

    EmailAuth {
        id: auth
    }

    function leaveUnlessReviewerMode() {
        if (!remoteConfig.isLoading && !remoteConfig.isReviewerModeEnabled)
            Router.replace("/login");
    }

    // The e-mail field takes the keyboard once the form shows (it is hidden while the settings load).
    property bool formFocused: false

    function focusForm() {
        if (formFocused || remoteConfig.isLoading || !remoteConfig.isReviewerModeEnabled)
            return;
        formFocused = true;
        email.field.forceActiveFocus();
    }

    Component.onCompleted: {
        leaveUnlessReviewerMode();
        focusForm();
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: remoteConfig.isLoading
        visible: running
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - Tokens.space8 * 2, Tokens.dialogMaxWidth)
        spacing: Tokens.space4
        visible: !remoteConfig.isLoading

        Label {
            text: "Reviewer Access"
            font.pixelSize: Tokens.textHeadline
            font.weight: Tokens.weightBold
            Accessible.role: Accessible.Heading
        }

        Label {
            width: parent.width
            color: Tokens.textSecondary
            text: "Enter your credentials below to access the reviewer portal."
        }

        FormField {
            id: email

            objectName: "reviewerEmail"
            width: parent.width
            label: "Email Address"
            placeholderText: "reviewer@korvana.local"
            errorText: auth.emailError
            field.focus: true
            onAccepted: password.field.forceActiveFocus()
        }

        FormField {
            id: password

            objectName: "reviewerPassword"
            width: parent.width
            label: "Password"
            placeholderText: "••••••••"
            echoMode: TextInput.Password
            errorText: auth.passwordError
            onAccepted: auth.submit(email.text, password.text)
        }

        ActionButton {
            objectName: "reviewerSignIn"
            width: parent.width
            text: "Sign In"
            busy: auth.isLoading
            Accessible.name: text
            onClicked: auth.submit(email.text, password.text)
        }

        ActionButton {
            width: parent.width
            variant: "ghost"
            text: "Go back to Google Sign-In"
            Accessible.name: text
            onClicked: Router.backOr("/login")
        }
    }
}
