import QtQuick
import QtQuick.Controls
import Korvana.Style as K
import Korvana.Components

// The kit gallery: a page per component, in light or dark and English or Nepali. The screenshot run
// (KitGallery) drives `page`, `dark` and `language` and focuses the item named "focusTarget".
ApplicationWindow {
    id: gallery

    property int page: 0
    property alias dark: themeSwitch.checked
    property string language: "en"
    readonly property var pageNames: ["buttons", "fields", "choices", "answers", "cards", "chips", "tabs", "lists", "scaffold", "sheet-wide", "sheet-narrow", "side-panel", "confirm", "alert", "toast-menu", "progress", "skeleton", "states", "type", "icons"]
    readonly property var pageTitles: [t("Buttons", "बटनहरू"), t("Text fields", "पाठ क्षेत्र"), t("Choices", "छनोट"), t("Answer options", "उत्तर विकल्प"), t("Cards", "कार्ड"), t("Chips and badges", "चिप र ब्याज"), t("Tabs", "ट्याब"), t("Lists and trees", "सूची र रूख"), t("Page scaffold", "पृष्ठ ढाँचा"), t("Sheet, wide", "पाना, चौडा"), t("Sheet, narrow", "पाना, साँघुरो"), t("Side panel", "छेउको प्यानल"), t("Confirm dialog", "पुष्टि संवाद"), t("Alert dialog", "सूचना संवाद"), t("Toast and menu", "टोस्ट र मेनु"), t("Progress and time", "प्रगति र समय"), t("Skeleton", "स्केलेटन"), t("States", "अवस्थाहरू"), t("Type", "अक्षर"), t("Icons", "आइकन")]
    readonly property int pageCount: pageNames.length
    // The object the screenshot run focuses on each page to show the focus ring.
    readonly property var focusNames: ({
            "scaffold": "backButton",
            "confirm": "cancelButton",
            "alert": "acknowledgeButton",
            "states": "retryButton"
        })

    function t(en, np) {
        return KitText.pick(en, np);
    }

    width: 1280
    height: 800
    visible: true
    title: "Korvana kit"

    Binding {
        target: K.Tokens
        property: "dark"
        value: gallery.dark
    }
    Binding {
        target: K.Tokens
        property: "language"
        value: gallery.language
    }

    Rectangle {
        id: nav
        width: K.Tokens.navWidth
        height: parent.height
        color: K.Tokens.surface

        Rectangle {
            anchors.right: parent.right
            width: K.Tokens.borderWidth
            height: parent.height
            color: K.Tokens.border
        }

        Column {
            id: navHead
            x: K.Tokens.space4
            y: K.Tokens.space5
            width: parent.width - 2 * K.Tokens.space4
            spacing: K.Tokens.space3

            Row {
                spacing: K.Tokens.space2
                Rectangle {
                    width: K.Tokens.controlHeightSmall
                    height: width
                    radius: K.Tokens.radiusMedium
                    color: K.Tokens.accent
                    Icon {
                        anchors.centerIn: parent
                        name: "book-open"
                        color: K.Tokens.textOnAccent
                    }
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: KitText.pick("Korvana kit", "कोर्भाना किट")
                    font.pixelSize: K.Tokens.textBodyLarge
                    font.weight: K.Tokens.weightBold
                }
            }
            Switch {
                id: themeSwitch
                text: KitText.pick("Dark theme", "गाढा रङ")
            }
            SegmentedControl {
                width: parent.width
                model: ["English", "नेपाली"]
                currentIndex: gallery.language === "np" ? 1 : 0
                onActivated: index => gallery.language = index === 1 ? "np" : "en"
            }
        }

        ListView {
            id: pageList
            anchors.top: navHead.bottom
            anchors.topMargin: K.Tokens.space4
            anchors.bottom: parent.bottom
            x: K.Tokens.space2
            width: parent.width - 2 * K.Tokens.space2
            clip: true
            model: gallery.pageTitles
            currentIndex: gallery.page
            spacing: K.Tokens.space1 / 2
            delegate: ItemDelegate {
                required property int index
                required property string modelData
                width: ListView.view.width
                text: modelData
                // The list's current index follows the window's page.
                highlighted: ListView.isCurrentItem
                onClicked: (ApplicationWindow.window as Gallery).page = index
            }
        }
    }

    Item {
        id: stage
        anchors.left: nav.right
        anchors.right: parent.right
        height: parent.height

        Loader {
            id: pageLoader
            anchors.fill: parent
            sourceComponent: pages[gallery.page]
            onLoaded: {
                const galleryPage = item as GalleryPage;
                if (galleryPage)
                    galleryPage.title = gallery.pageTitles[gallery.page];
            }
            readonly property list<Component> pages: [buttonsPage, fieldsPage, choicesPage, answersPage, cardsPage, chipsPage, tabsPage, listsPage, scaffoldPage, sheetWidePage, sheetNarrowPage, sidePanelPage, confirmPage, alertPage, toastPage, progressPage, skeletonPage, statesPage, typePage, iconsPage]
        }
    }

    component SampleRow: Flow {
        width: parent ? parent.width : 0
        spacing: K.Tokens.space3
    }

    Component {
        id: buttonsPage
        GalleryPage {
            summary: KitText.pick("One accent for the main action of a screen; the rest stay quiet.", "पर्दाको मुख्य काममा मात्र मुख्य रङ; बाँकी शान्त।")
            SampleRow {
                ActionButton {
                    objectName: "focusTarget"
                    text: KitText.pick("Start practice", "अभ्यास सुरु गर्नुहोस्")
                }
                ActionButton {
                    variant: "secondary"
                    text: KitText.pick("Save for later", "पछिका लागि राख्नुहोस्")
                }
                ActionButton {
                    variant: "ghost"
                    text: KitText.pick("Skip", "छोड्नुहोस्")
                }
                ActionButton {
                    variant: "danger"
                    text: KitText.pick("Delete account", "खाता मेटाउनुहोस्")
                }
            }
            SampleRow {
                ActionButton {
                    iconName: "plus"
                    text: KitText.pick("New set", "नयाँ सेट")
                }
                ActionButton {
                    variant: "secondary"
                    iconName: "bookmark"
                    text: KitText.pick("Bookmark", "बुकमार्क")
                }
                ActionButton {
                    busy: true
                    text: KitText.pick("Submitting", "पठाउँदै")
                }
                ActionButton {
                    variant: "secondary"
                    enabled: false
                    text: KitText.pick("Disabled", "निष्क्रिय")
                }
            }
            SampleRow {
                IconButton {
                    iconName: "settings"
                    label: KitText.pick("Settings", "सेटिङ")
                }
                IconButton {
                    iconName: "bell"
                    label: KitText.pick("Notifications", "सूचनाहरू")
                }
                IconButton {
                    iconName: "search"
                    label: KitText.pick("Search", "खोज्नुहोस्")
                }
                IconButton {
                    iconName: "plus"
                    label: KitText.pick("Add", "थप्नुहोस्")
                    highlighted: true
                }
                Button {
                    text: KitText.pick("Plain Button", "साधारण बटन")
                }
                Button {
                    text: KitText.pick("Highlighted", "मुख्य")
                    highlighted: true
                }
                ToolButton {
                    icon.name: "menu"
                    text: KitText.pick("Menu", "मेनु")
                }
            }
        }
    }

    Component {
        id: fieldsPage
        GalleryPage {
            summary: KitText.pick("A label above, help or an error below; the outline follows focus.", "माथि लेबल, तल मद्दत वा त्रुटि; फोकसमा रूपरेखा बदलिन्छ।")
            FormField {
                width: parent.width
                label: KitText.pick("Full name", "पूरा नाम")
                placeholderText: KitText.pick("As on your admit card", "प्रवेशपत्रमा जस्तै")
                helperText: KitText.pick("Shown on leaderboards.", "लिडरबोर्डमा देखिन्छ।")
                field.objectName: "focusTarget"
            }
            FormField {
                width: parent.width
                label: KitText.pick("Email", "इमेल")
                text: "sita@example"
                errorText: KitText.pick("Enter a valid email address.", "मान्य इमेल ठेगाना लेख्नुहोस्।")
            }
            TextArea {
                width: parent.width
                placeholderText: KitText.pick("Describe the problem with this question…", "यो प्रश्नको समस्या लेख्नुहोस्…")
            }
            ComboBox {
                width: parent.width / 2
                model: [KitText.pick("Engineering", "इन्जिनियरिङ"), KitText.pick("Medicine", "चिकित्सा"), KitText.pick("Civil service", "लोकसेवा")]
            }
        }
    }

    Component {
        id: choicesPage
        GalleryPage {
            summary: KitText.pick("Check boxes for many, radio buttons for one, switches for settings.", "धेरैका लागि चेक बक्स, एउटाका लागि रेडियो, सेटिङका लागि स्विच।")
            SampleRow {
                CheckBox {
                    text: KitText.pick("Remember me", "मलाई सम्झनुहोस्")
                    checked: true
                }
                CheckBox {
                    text: KitText.pick("Show hints", "सङ्केत देखाउनुहोस्")
                }
                RadioButton {
                    text: KitText.pick("Daily", "दैनिक")
                    checked: true
                }
                RadioButton {
                    text: KitText.pick("Weekly", "साप्ताहिक")
                }
                Switch {
                    text: KitText.pick("Sound", "आवाज")
                    checked: true
                }
                Switch {
                    text: KitText.pick("Offline", "अफलाइन")
                    enabled: false
                }
            }
            Column {
                width: parent.width
                spacing: K.Tokens.space2
                CheckOption {
                    objectName: "focusTarget"
                    width: parent.width
                    text: KitText.pick("Physics", "भौतिक विज्ञान")
                    description: KitText.pick("Mechanics, waves, optics", "यान्त्रिकी, तरङ्ग, प्रकाश")
                    checked: true
                }
                CheckOption {
                    width: parent.width
                    text: KitText.pick("Chemistry", "रसायन विज्ञान")
                    description: KitText.pick("Organic and inorganic", "जैविक र अजैविक")
                }
                RadioOption {
                    width: parent.width
                    text: KitText.pick("Nepali", "नेपाली")
                    checked: true
                }
                RadioOption {
                    width: parent.width
                    text: KitText.pick("English", "अङ्ग्रेजी")
                }
            }
            Slider {
                width: parent.width / 2
                value: 0.4
            }
        }
    }

    Component {
        id: answersPage
        GalleryPage {
            summary: KitText.pick("Keys 1–9 choose; after checking, the right answer turns green and a wrong choice red.", "१–९ कुञ्जीले छान्छ; जाँचपछि सही उत्तर हरियो र गलत छनोट रातो।")
            Column {
                width: parent.width
                spacing: K.Tokens.space2
                AnswerOption {
                    objectName: "focusTarget"
                    width: parent.width
                    number: 1
                    autoExclusive: false
                    text: KitText.pick("Newton's second law: force equals mass times acceleration", "न्युटनको दोस्रो नियम: बल बराबर पिण्ड गुणा प्रवेग")
                }
                AnswerOption {
                    width: parent.width
                    number: 2
                    autoExclusive: false
                    checked: true
                    text: KitText.pick("The selected answer", "छानिएको उत्तर")
                }
                AnswerOption {
                    width: parent.width
                    number: 3
                    autoExclusive: false
                    result: "correct"
                    text: KitText.pick("The right answer, revealed", "देखाइएको सही उत्तर")
                }
                AnswerOption {
                    width: parent.width
                    number: 4
                    autoExclusive: false
                    checked: true
                    result: "wrong"
                    text: KitText.pick("A wrong choice, revealed", "देखाइएको गलत छनोट")
                }
                AnswerOption {
                    width: parent.width
                    number: 5
                    autoExclusive: false
                    enabled: false
                    text: KitText.pick("Not available", "उपलब्ध छैन")
                }
            }
        }
    }

    Component {
        id: cardsPage
        GalleryPage {
            summary: KitText.pick("Cards group one thing; soft elevation, never heavy lines.", "कार्डले एउटै कुरा समेट्छ; हल्का छाया।")
            SampleRow {
                Repeater {
                    model: 3
                    Card {
                        id: elevationCard
                        required property int index
                        width: (parent.width - 2 * K.Tokens.space3) / 3
                        elevation: index + 1
                        title: KitText.pick("Weekly mock test", "साप्ताहिक नमुना परीक्षा")
                        subtitle: KitText.pick("Elevation ", "उचाइ ") + (index + 1)
                        Label {
                            width: parent.width
                            text: KitText.pick("100 questions · 2 hours. Results and ranking right after you submit.", "१०० प्रश्न · २ घण्टा। बुझाउनेबित्तिकै नतिजा र स्थान।")
                            color: K.Tokens.textSecondary
                        }
                        ActionButton {
                            objectName: elevationCard.index === 0 ? "focusTarget" : ""
                            variant: elevationCard.index === 0 ? "primary" : "secondary"
                            text: KitText.pick("Register", "दर्ता गर्नुहोस्")
                        }
                    }
                }
            }
        }
    }

    Component {
        id: chipsPage
        GalleryPage {
            summary: KitText.pick("Filter chips narrow a list; badges tell a status at a glance.", "फिल्टर चिपले सूची साँघुर्याउँछ; ब्याजले अवस्था देखाउँछ।")
            SampleRow {
                FilterChip {
                    objectName: "focusTarget"
                    text: KitText.pick("Unanswered", "उत्तर नदिएका")
                    checked: true
                }
                FilterChip {
                    text: KitText.pick("Bookmarked", "बुकमार्क गरिएका")
                }
                FilterChip {
                    text: KitText.pick("Wrong", "गलत")
                }
                Chip {
                    iconName: "funnel"
                    text: KitText.pick("More filters", "थप फिल्टर")
                }
                Chip {
                    iconName: "star"
                    text: KitText.pick("Featured", "विशेष")
                }
            }
            SampleRow {
                Badge {
                    text: KitText.pick("New", "नयाँ")
                    tone: "accent"
                }
                Badge {
                    text: KitText.pick("Passed", "उत्तीर्ण")
                    tone: "success"
                }
                Badge {
                    text: KitText.pick("Ends soon", "चाँडै सकिन्छ")
                    tone: "warning"
                }
                Badge {
                    text: KitText.pick("Failed", "असफल")
                    tone: "danger"
                }
                Badge {
                    text: KitText.pick("Draft", "मस्यौदा")
                }
            }
        }
    }

    Component {
        id: tabsPage
        GalleryPage {
            summary: KitText.pick("Tabs switch views of one thing; segments switch a mode.", "ट्याबले एउटै कुराका दृश्य बदल्छ; खण्डले मोड बदल्छ।")
            TabBar {
                width: parent.width
                TabButton {
                    objectName: "focusTarget"
                    text: KitText.pick("Overview", "सारांश")
                }
                TabButton {
                    text: KitText.pick("Questions", "प्रश्नहरू")
                }
                TabButton {
                    text: KitText.pick("Notes", "नोटहरू")
                }
                TabButton {
                    text: KitText.pick("Results", "नतिजा")
                }
            }
            SegmentedControl {
                id: segments
                width: parent.width * 0.6
                model: [KitText.pick("Practice", "अभ्यास"), KitText.pick("Exam", "परीक्षा"), KitText.pick("Review", "पुनरावलोकन")]
                currentIndex: 1
            }
        }
    }

    Component {
        id: listsPage
        GalleryPage {
            summary: KitText.pick("Rows lead somewhere; tree rows open a course down to its chapters.", "पङ्क्तिले कतै लैजान्छ; रूखले पाठ्यक्रमलाई अध्यायसम्म खोल्छ।")
            SectionHeader {
                width: parent.width
                title: KitText.pick("Continue studying", "अध्ययन जारी राख्नुहोस्")
                actionText: KitText.pick("See all", "सबै हेर्नुहोस्")
            }
            Card {
                width: parent.width
                padding: K.Tokens.space2
                ListRow {
                    objectName: "focusTarget"
                    width: parent.width
                    iconName: "book-open"
                    text: KitText.pick("Engineering entrance", "इन्जिनियरिङ प्रवेश")
                    subtitle: KitText.pick("42 of 120 chapters done", "१२० मध्ये ४२ अध्याय सकियो")
                    trailingText: "35%"
                    showChevron: true
                }
                ListRow {
                    width: parent.width
                    iconName: "file-text"
                    text: KitText.pick("Past papers", "पुराना प्रश्नपत्र")
                    subtitle: KitText.pick("2075 – 2081", "२०७५ – २०८१")
                    showChevron: true
                }
            }
            Card {
                width: parent.width
                padding: K.Tokens.space2
                TreeRow {
                    width: parent.width
                    text: KitText.pick("Physics", "भौतिक विज्ञान")
                    hasChildren: true
                    expanded: true
                }
                TreeRow {
                    width: parent.width
                    depth: 1
                    text: KitText.pick("Mechanics", "यान्त्रिकी")
                    hasChildren: true
                    expanded: true
                }
                TreeRow {
                    width: parent.width
                    depth: 2
                    text: KitText.pick("Laws of motion", "गतिका नियम")
                    trailingText: KitText.pick("24 questions", "२४ प्रश्न")
                }
                TreeRow {
                    width: parent.width
                    depth: 2
                    text: KitText.pick("Work and energy", "कार्य र ऊर्जा")
                    trailingText: KitText.pick("18 questions", "१८ प्रश्न")
                }
                TreeRow {
                    width: parent.width
                    depth: 1
                    text: KitText.pick("Optics", "प्रकाश")
                    hasChildren: true
                }
            }
        }
    }

    Component {
        id: scaffoldPage
        PageScaffold {
            title: KitText.pick("Mechanics", "यान्त्रिकी")
            subtitle: KitText.pick("Physics · 6 topics", "भौतिक विज्ञान · ६ विषय")
            canGoBack: true
            actions: [
                IconButton {
                    iconName: "search"
                    label: KitText.pick("Search", "खोज्नुहोस्")
                },
                IconButton {
                    iconName: "ellipsis-vertical"
                    label: KitText.pick("More", "थप")
                }
            ]
            Column {
                width: parent.width
                spacing: K.Tokens.space4
                Label {
                    width: parent.width
                    color: K.Tokens.textSecondary
                    text: KitText.pick("The scaffold holds the header with the back button, the title and the screen's actions.", "ढाँचामा पछाडि बटन, शीर्षक र पर्दाका कार्यसहितको शीर्षभाग हुन्छ।")
                }
                StateView {
                    width: parent.width
                    height: K.Tokens.space16 * 3
                    status: "loading"
                }
            }
        }
    }

    Component {
        id: sheetWidePage
        GalleryPage {
            id: widePage
            summary: KitText.pick("From 768 px on, a sheet is a centred dialog.", "७६८ px देखि पाना बीचको संवाद हुन्छ।")
            Sheet {
                id: wideSheet
                title: KitText.pick("Report a problem", "समस्या रिपोर्ट गर्नुहोस्")
                Component.onCompleted: open()
                RadioOption {
                    objectName: "focusTarget"
                    width: parent.width
                    text: KitText.pick("The answer is wrong", "उत्तर गलत छ")
                    checked: true
                }
                RadioOption {
                    width: parent.width
                    text: KitText.pick("The question is unclear", "प्रश्न अस्पष्ट छ")
                }
                ActionButton {
                    text: KitText.pick("Send report", "रिपोर्ट पठाउनुहोस्")
                    onClicked: wideSheet.close()
                }
            }
        }
    }

    Component {
        id: sheetNarrowPage
        GalleryPage {
            summary: KitText.pick("Below 768 px, the same sheet rises from the bottom edge.", "७६८ px भन्दा साँघुरोमा पाना तलबाट उठ्छ।")
            Rectangle {
                id: phone
                width: K.Tokens.sheetBreakpoint * 0.55
                height: K.Tokens.sheetBreakpoint * 0.75
                radius: K.Tokens.radiusXLarge
                color: K.Tokens.background
                border.width: K.Tokens.borderWidth
                border.color: K.Tokens.borderStrong
                clip: true
                Sheet {
                    id: narrowSheet
                    parent: phone
                    title: KitText.pick("Font size", "अक्षरको आकार")
                    Component.onCompleted: open()
                    Slider {
                        objectName: "focusTarget"
                        width: parent.width
                        value: 0.4
                    }
                    ActionButton {
                        width: parent.width
                        text: KitText.pick("Done", "सकियो")
                        onClicked: narrowSheet.close()
                    }
                }
            }
        }
    }

    Component {
        id: sidePanelPage
        GalleryPage {
            summary: KitText.pick("Details beside the list, without leaving it.", "सूची नछोडी छेउमा विवरण।")
            SidePanel {
                id: panel
                title: KitText.pick("Question details", "प्रश्नको विवरण")
                Component.onCompleted: open()
                ListRow {
                    objectName: "focusTarget"
                    width: parent.width
                    iconName: "clock"
                    text: KitText.pick("Average time", "औसत समय")
                    trailingText: "48 s"
                }
                ListRow {
                    width: parent.width
                    iconName: "circle-check"
                    text: KitText.pick("Answered right", "सही उत्तर दिने")
                    trailingText: "62%"
                }
                ActionButton {
                    variant: "secondary"
                    iconName: "triangle-alert"
                    text: KitText.pick("Report", "रिपोर्ट")
                }
            }
        }
    }

    Component {
        id: confirmPage
        GalleryPage {
            summary: KitText.pick("Asks before anything that cannot be undone.", "फिर्ता गर्न नसकिने कामअघि सोध्छ।")
            ConfirmDialog {
                parent: Overlay.overlay
                title: KitText.pick("Logout Confirmation", "लगआउट पुष्टि")
                message: KitText.pick("Are you sure you want to logout?", "के तपाईं लगआउट गर्न चाहनुहुन्छ?")
                confirmText: KitText.pick("Logout", "लगआउट")
                destructive: true
                Component.onCompleted: open()
            }
        }
    }

    Component {
        id: alertPage
        GalleryPage {
            summary: KitText.pick("Tells something that needs a reply.", "जवाफ चाहिने कुरा बताउँछ।")
            AlertDialog {
                parent: Overlay.overlay
                tone: "warning"
                title: KitText.pick("Daily limit reached", "दैनिक सीमा पुग्यो")
                message: KitText.pick("You have answered today's 20 free questions. Come back tomorrow or upgrade.", "आजका २० निःशुल्क प्रश्नको उत्तर दिनुभयो। भोलि फर्कनुहोस् वा अपग्रेड गर्नुहोस्।")
                Component.onCompleted: open()
            }
        }
    }

    Component {
        id: toastPage
        GalleryPage {
            summary: KitText.pick("Toasts confirm quietly; menus hold the less frequent actions.", "टोस्टले चुपचाप पुष्टि गर्छ; मेनुमा कम प्रयोग हुने काम।")
            SampleRow {
                ActionButton {
                    id: menuButton
                    objectName: "focusTarget"
                    variant: "secondary"
                    iconName: "ellipsis-vertical"
                    text: KitText.pick("Actions", "कार्यहरू")
                    onClicked: actionMenu.open()
                }
            }
            Item {
                width: parent.width
                height: K.Tokens.space16 * 3
                Menu {
                    id: actionMenu
                    y: 0
                    MenuItem {
                        icon.name: "bookmark"
                        text: KitText.pick("Bookmark", "बुकमार्क")
                    }
                    MenuItem {
                        icon.name: "eye"
                        text: KitText.pick("Show answer", "उत्तर देखाउनुहोस्")
                        checkable: true
                        checked: true
                    }
                    MenuSeparator {
                    }
                    MenuItem {
                        icon.name: "triangle-alert"
                        text: KitText.pick("Report", "रिपोर्ट")
                    }
                    Component.onCompleted: open()
                }
            }
            Toast {
                id: toast
                timeout: 600000
                Component.onCompleted: show(KitText.pick("Saved to your bookmarks", "बुकमार्कमा सुरक्षित गरियो"), "success")
            }
        }
    }

    Component {
        id: progressPage
        GalleryPage {
            summary: KitText.pick("Long work shows how far it got; exams show the time left.", "लामो कामले प्रगति देखाउँछ; परीक्षामा बाँकी समय।")
            ProgressMeter {
                width: parent.width
                label: KitText.pick("Downloading update", "अद्यावधिक डाउनलोड हुँदैछ")
                value: 0.64
            }
            ProgressMeter {
                width: parent.width
                label: KitText.pick("Installing", "स्थापना हुँदैछ")
                indeterminate: true
            }
            SampleRow {
                CountdownText {
                    remainingMs: 5423000
                }
                CountdownText {
                    remainingMs: 754000
                }
                CountdownText {
                    remainingMs: 42000
                }
                BusyIndicator {
                    running: true
                }
            }
            Slider {
                objectName: "focusTarget"
                width: parent.width / 2
                value: 0.3
            }
        }
    }

    Component {
        id: skeletonPage
        GalleryPage {
            summary: KitText.pick("The shape of what is coming, while it loads.", "लोड हुँदै गर्दा आउने कुराको आकार।")
            Card {
                width: parent.width
                Skeleton {
                    width: parent.width / 3
                    height: K.Tokens.space6
                }
                Skeleton {
                    width: parent.width
                    lines: 3
                }
            }
            SampleRow {
                Repeater {
                    model: 3
                    Skeleton {
                        width: (parent.width - 2 * K.Tokens.space3) / 3
                        height: K.Tokens.space16 * 2
                        radius: K.Tokens.radiusLarge
                    }
                }
            }
            ActionButton {
                objectName: "focusTarget"
                variant: "ghost"
                text: KitText.pick("Cancel", "रद्द गर्नुहोस्")
            }
        }
    }

    Component {
        id: statesPage
        GalleryPage {
            summary: KitText.pick("Every screen has its loading, empty and error states.", "हरेक पर्दामा लोड, खाली र त्रुटि अवस्था हुन्छ।")
            SampleRow {
                Repeater {
                    model: ["loading", "empty", "error"]
                    Card {
                        id: stateCard
                        required property string modelData
                        width: (parent.width - 2 * K.Tokens.space3) / 3
                        height: K.Tokens.space16 * 5
                        StateView {
                            width: parent.width
                            height: stateCard.availableHeight
                            status: stateCard.modelData
                            emptyMessage: KitText.pick("Bookmarked questions show up here.", "बुकमार्क गरिएका प्रश्न यहाँ देखिन्छन्।")
                        }
                    }
                }
            }
        }
    }

    Component {
        id: typePage
        GalleryPage {
            summary: KitText.pick("Inter for Latin, Noto Sans Devanagari for Nepali, with room for every matra.", "ल्याटिनका लागि Inter, नेपालीका लागि Noto Sans Devanagari, हरेक मात्राका लागि ठाउँ।")
            Repeater {
                model: [[K.Tokens.textDisplay, "Display"], [K.Tokens.textHeadline, "Headline"], [K.Tokens.textTitle, "Title"], [K.Tokens.textBodyLarge, "Body large"], [K.Tokens.textBody, "Body"], [K.Tokens.textLabel, "Label"], [K.Tokens.textCaption, "Caption"]]
                Row {
                    id: typeRow
                    required property var modelData
                    width: parent.width
                    spacing: K.Tokens.space4
                    Label {
                        width: K.Tokens.space16 * 2
                        anchors.verticalCenter: parent.verticalCenter
                        text: typeRow.modelData[1] + " " + typeRow.modelData[0]
                        font.pixelSize: K.Tokens.textCaption
                        color: K.Tokens.textMuted
                    }
                    Label {
                        width: parent.width - K.Tokens.space16 * 2 - K.Tokens.space4
                        text: "Kinematics क्षेत्रफल, द्रव्यमान र शक्ति — कृपया प्रश्न हेर्नुहोस्"
                        font.pixelSize: typeRow.modelData[0]
                        font.weight: typeRow.modelData[0] >= K.Tokens.textTitle ? K.Tokens.weightSemiBold : K.Tokens.weightRegular
                        lineHeight: typeRow.modelData[0] >= K.Tokens.textTitle ? K.Tokens.lineHeightHeading : K.Tokens.lineHeightBody
                    }
                }
            }
        }
    }

    Component {
        id: iconsPage
        GalleryPage {
            summary: KitText.pick("One stroke icon set, tinted by the palette.", "एउटै रेखा आइकन सेट, रङ अनुसार।")
            SampleRow {
                spacing: K.Tokens.space2
                Repeater {
                    model: ["arrow-left", "arrow-right", "bell", "book-open", "bookmark", "check", "chevron-down", "chevron-left", "chevron-right", "chevron-up", "circle-alert", "circle-check", "circle-x", "clock", "ellipsis-vertical", "eye", "eye-off", "file-text", "folder", "funnel", "house", "inbox", "info", "languages", "log-out", "menu", "minus", "moon", "plus", "refresh-cw", "search", "settings", "star", "sun", "trash-2", "triangle-alert", "x"]
                    Rectangle {
                        id: iconTile
                        required property string modelData
                        required property int index
                        width: K.Tokens.space16 + K.Tokens.space6
                        height: K.Tokens.space16
                        radius: K.Tokens.radiusMedium
                        color: K.Tokens.surface
                        border.width: K.Tokens.borderWidth
                        border.color: K.Tokens.border
                        Column {
                            anchors.centerIn: parent
                            spacing: K.Tokens.space1
                            Icon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: iconTile.modelData
                                color: iconTile.index % 5 === 0 ? K.Tokens.accent : K.Tokens.textPrimary
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: iconTile.modelData
                                font.pixelSize: K.Tokens.textCaption
                                color: K.Tokens.textMuted
                            }
                        }
                    }
                }
            }
            IconButton {
                objectName: "focusTarget"
                iconName: "sun"
                label: KitText.pick("Light", "उज्यालो")
            }
        }
    }
}
