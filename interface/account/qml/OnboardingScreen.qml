import QtQuick
import QtQuick.Controls
import Korvana.Style
import Korvana.Components
import Korvana.Account
import Korvana.Info
import Korvana.Backend
import Korvana.Frame

// "/onboarding": the two-step profile form; with mode=edit it edits a saved profile.
Rectangle {
    id: screen

    objectName: "onboardingScreen"
    focus: true
    color: Tokens.background

    readonly property bool editMode: Router.params.mode === "edit"
    readonly property int step: form.step

    // Each step starts at its first field.
    onStepChanged: {
        if (step === 2)
            provinceChoice.takeFocus();
    }

    OnboardingForm {
        id: form

        editMode: screen.editMode
        onSaved: {
            if (screen.editMode)
                Router.backOr("/settings");
        }
    }

    component RequiredLabel: Label {
        property string title
        property bool required: false

        text: title + (required ? " *" : "")
        font.pixelSize: Tokens.textLabel
        font.weight: Tokens.weightMedium
    }

    component Choice: Column {
        id: choice

        function takeFocus() {
            combo.forceActiveFocus(Qt.TabFocusReason);
        }

        property OnboardingForm owner
        property string label
        property bool required: false
        property string field
        property var options: [] // texts, or {value, label}
        property string placeholder
        property string errorText: choice.owner.errors[field] || ""
        readonly property bool objects: options.length > 0 && typeof options[0] === "object"

        spacing: Tokens.space1

        RequiredLabel {
            title: choice.label
            required: choice.required
        }

        ComboBox {
            id: combo

            objectName: "choice-" + choice.field
            width: choice.width
            model: choice.options
            textRole: choice.objects ? "label" : ""
            valueRole: choice.objects ? "value" : ""
            displayText: currentIndex < 0 ? choice.placeholder : currentText
            currentIndex: selectedIndex()
            Accessible.name: choice.label
            onActivated: index => {
                choice.owner.setField(choice.field, choice.objects ? choice.options[index].value : choice.options[index]);
                // Choosing assigns the index; the form stays its source (a district list changes with the province).
                currentIndex = Qt.binding(selectedIndex);
            }

            function selectedIndex() {
                const value = choice.owner ? choice.owner.values[choice.field] : "";
                return choice.objects ? combo.indexOfValue(value) : choice.options.indexOf(value);
            }
        }

        Label {
            width: choice.width
            visible: choice.errorText !== ""
            text: choice.errorText
            color: Tokens.danger
            font.pixelSize: Tokens.textCaption
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: AuthProvider.isLoading
        visible: running
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + Tokens.space16
        visible: !AuthProvider.isLoading
        clip: true
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: body

            y: Tokens.space8
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(screen.width - Tokens.space8 * 2, Tokens.contentMaxWidth)
            spacing: Tokens.space4

            IconButton {
                visible: screen.editMode || form.step === 2
                iconName: "arrow-left"
                label: KitText.back
                Accessible.name: KitText.back
                onClicked: {
                    if (screen.editMode)
                        Router.backOr("/settings");
                    else
                        form.back();
                }
            }

            Row {
                width: parent.width
                spacing: Tokens.space2

                Repeater {
                    model: 2

                    Rectangle {
                        required property int index

                        width: (body.width - Tokens.space2) / 2
                        height: Tokens.progressHeight
                        radius: Tokens.radiusFull
                        color: index < form.step ? Tokens.accent : Tokens.surfaceMuted
                    }
                }
            }

            Label {
                objectName: "onboardingTitle"
                text: form.step === 1 ? "Personal Information" : "Location & Background"
                font.pixelSize: Tokens.textHeadline
                font.weight: Tokens.weightBold
                Accessible.role: Accessible.Heading
            }

            Label {
                width: parent.width
                color: Tokens.textSecondary
                text: form.step === 1 ? "Tell us a bit about yourself to get started." : "Help us understand your location and background."
            }

            // Step 1
            Column {
                width: parent.width
                spacing: Tokens.space4
                visible: form.step === 1

                FormField {
                    objectName: "field-username"
                    width: parent.width
                    label: "Name *"
                    text: form.values.username
                    errorText: form.errors.username || ""
                    // Focus once at the start; a binding here would pull it back on every change of the form.
                    Component.onCompleted: field.focus = true
                    field.onTextEdited: form.setField("username", field.text)
                }

                FormField {
                    objectName: "field-phone_number"
                    width: parent.width
                    label: "Phone Number *"
                    text: form.values.phone_number
                    errorText: form.errors.phone_number || ""
                    field.inputMethodHints: Qt.ImhDigitsOnly
                    field.onTextEdited: form.setField("phone_number", field.text)
                }

                FormField {
                    objectName: "field-dob"
                    width: parent.width
                    label: "Date of Birth *"
                    placeholderText: "Select a date"
                    helperText: "YYYY-MM-DD"
                    text: form.values.dob
                    errorText: form.errors.dob || ""
                    field.inputMask: "9999-99-99;_"
                    // Typing replaces the whole date.
                    field.onActiveFocusChanged: {
                        if (field.activeFocus)
                            field.selectAll();
                    }
                    field.onTextEdited: {
                        if (field.acceptableInput)
                            form.setField("dob", field.text);
                    }
                }

                Choice {
                    owner: form
                    width: parent.width
                    label: "Gender"
                    required: true
                    field: "gender"
                    options: form.genderOptions
                    placeholder: "Select your gender"
                }
            }

            // Step 2
            Column {
                width: parent.width
                spacing: Tokens.space4
                visible: form.step === 2

                Choice {
                    id: provinceChoice

                    owner: form
                    width: parent.width
                    label: "Province"
                    required: true
                    field: "location_province"
                    options: form.provinces
                    placeholder: "Select your province"
                }

                Choice {
                    owner: form
                    width: parent.width
                    label: "District"
                    required: true
                    field: "location_district"
                    options: form.districts
                    placeholder: "Select your district"
                    enabled: form.values.location_province !== ""
                }

                FormField {
                    objectName: "field-school"
                    width: parent.width
                    label: "School/College/University Name"
                    text: form.values.school
                    field.onTextEdited: form.setField("school", field.text)
                    onAccepted: {
                        if (form.canContinue)
                            form.next();
                    }
                }

                Choice {
                    owner: form
                    width: parent.width
                    label: "Highest Education Level"
                    field: "education_level"
                    options: form.educationLevels
                    placeholder: "Select your education"
                }

                Choice {
                    owner: form
                    width: parent.width
                    label: "Current Status"
                    field: "current_status"
                    options: form.currentStatuses
                    placeholder: "What are you currently doing?"
                }
            }

            Row {
                anchors.right: parent.right
                spacing: Tokens.space2

                ActionButton {
                    objectName: "onboardingBack"
                    visible: form.step === 2
                    variant: "secondary"
                    text: "Back"
                    enabled: !form.isSaving
                    Accessible.name: text
                    onClicked: form.back()
                }

                ActionButton {
                    objectName: "onboardingNext"
                    text: form.step === 1 ? "Next" : "Finish"
                    enabled: form.canContinue
                    busy: form.isSaving
                    Accessible.name: text
                    onClicked: form.next()
                }
            }

            // The guide video, after the form's own buttons in the keyboard order.
            VideoBanner {
                width: parent.width
                key: "auth.onboarding_how_to"
            }
        }
    }
}
