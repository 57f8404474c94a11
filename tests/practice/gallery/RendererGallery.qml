import QtQuick
import QtQuick.Controls
import Korvana.Practice
import Korvana.Courses

// Developer gallery of the question text renderer and the note page renderer.
ApplicationWindow {
    id: window

    property int page: 0
    readonly property var paletteNames: NotePageBuilder.paletteNames
    readonly property int pageCount: 2 + paletteNames.length
    readonly property string noteTheme: page >= 2 ? paletteNames[page - 2] : "sepia"
    readonly property bool notePage: page >= 2
    readonly property bool noteLoaded: notePage && viewer.pageLoaded

    width: 1280
    height: 800
    visible: true
    title: "Renderer gallery"
    color: "#f7f8fa"

    header: ToolBar {
        Row {
            spacing: 6
            padding: 4

            Repeater {
                model: window.pageCount

                delegate: ToolButton {
                    required property int index

                    text: index === 0 ? "Questions" : index === 1 ? "Formulas" : window.paletteNames[index - 2]
                    checked: window.page === index
                    onClicked: window.page = index
                }
            }
        }
    }

    Flickable {
        objectName: "questionsFlick"
        anchors.fill: parent
        visible: window.page === 0
        contentHeight: questions.height + 40
        clip: true

        Row {
            id: questions

            x: 20
            y: 20
            spacing: 24

            Column {
                width: 600
                spacing: 18

                GalleryCard {
                    title: "English stem, inline maths"

                    ContentRenderer {
                        width: parent.width
                        hasMath: true
                        content: ({
                                "en": "A train covers $d = vt$ where $v = 60\\,\\text{km/h}$. Find $t$ when $d = 150$ km and the ratio $\\frac{d}{v}$ is kept. The formulas $a$ $b$ merge into one.",
                                "np": "रेल"
                            })
                        language: "en"
                    }
                }

                GalleryCard {
                    title: "Nepali stem"

                    ContentRenderer {
                        width: parent.width
                        hasMath: true
                        content: "एउटा वर्गको क्षेत्रफल $A = a^2$ हुन्छ। यदि भुजा $a = 5$ सेमी भए क्षेत्रफल कति वर्ग सेमी हुन्छ? कक्षा, क्षेत्र, ज्ञान, श्रम, विद्यार्थी।"
                    }
                }

                GalleryCard {
                    title: "Lone dollar sign is plain text"

                    ContentRenderer {
                        width: parent.width
                        content: "A ticket costs $5 at the counter."
                    }
                }

                GalleryCard {
                    title: "Devanagari inside maths"

                    ContentRenderer {
                        width: parent.width
                        hasMath: true
                        content: "प्रतिशत: $$\\frac{\\text{प्राप्त अङ्क}}{\\text{पूर्णाङ्क}} \\times 100$$ र सूत्र $x = \\text{मान} + 2$ अनि $$क्षेत्रफल = लम्बाइ \\times चौडाइ$$"
                    }
                }

                GalleryCard {
                    title: "Malformed TeX and long formula"

                    ContentRenderer {
                        width: parent.width
                        hasMath: true
                        content: "Broken: $\\frac{a}{$ and $\\foo{x} + 1$ still show. $$\\sum_{k=1}^{n} k^3 = \\left(\\frac{n(n+1)}{2}\\right)^2 = \\frac{n^2 (n+1)^2}{4} \\quad \\text{for every integer } n \\geq 1 \\text{ and } k \\in \\{1, \\dots, n\\}$$"
                    }
                }

                GalleryCard {
                    title: "Option text from HTML"

                    ContentRenderer {
                        width: parent.width
                        content: ContentTransforms.extractDisplayText("<p>A &amp; B</p>")
                    }
                }
            }

            Column {
                width: 600
                spacing: 18

                GalleryCard {
                    title: "Markdown: table, lists, code, maths"

                    ContentRenderer {
                        width: parent.width
                        hasMarkdown: true
                        content: "### Compare the values\n\nFor **every** $x > 0$, ~~never~~ *always*:\n\n| Quantity | Symbol | Value |\n|:--|:-:|--:|\n| Speed | $v$ | 60 |\n| Time | $t$ | 2.5 |\n\n- first point with `code`\n- second point\n  1. nested\n- [x] done task\n- [ ] open task\n\n> A quoted hint with <b>HTML shown as written</b>.\n\n$$\n\\int_0^1 x^2 \\, dx = \\frac{1}{3}\n$$\n\n![a map of Nepal](https://example.com/map.png) See [the syllabus](https://example.com) and a note[^1].\n\n[^1]: Footnotes come last."
                    }
                }

                GalleryCard {
                    title: "Display maths in text"

                    ContentRenderer {
                        width: parent.width
                        hasMath: true
                        content: "Solve $$x^2 - 5x + 6 = 0$$ which gives $x = 2$ or $x = 3$."
                    }
                }
            }
        }
    }

    Flickable {
        anchors.fill: parent
        visible: window.page === 1
        contentHeight: formulas.height + 40
        clip: true

        Grid {
            id: formulas

            x: 20
            y: 20
            columns: 3
            columnSpacing: 16
            rowSpacing: 12

            Repeater {
                model: [["Fractions", "\\frac{a+b}{c} + \\dfrac{1}{1 + \\frac{1}{x}}"], ["Roots", "\\sqrt{x^2 + y^2} + \\sqrt[3]{\\frac{a}{b}}"], ["Matrices", "\\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix} \\begin{bmatrix} a \\\\ b \\end{bmatrix} \\begin{vmatrix} x & y \\\\ z & w \\end{vmatrix}"], ["Stretchy brackets", "\\left( \\frac{\\sum_{i=1}^n x_i}{n} \\right) \\left\\{ \\begin{array}{l} x + y = 1 \\\\ x - y = 3 \\end{array} \\right."], ["Bars and braces", "\\overline{ABCDEF} + \\overbrace{a + b + c}^{3} \\xrightarrow{\\text{heat}} \\widehat{xyz}"], ["Colour", "\\color{red}{x^2} + \\textcolor{blue}{y^2} = \\color{green}{r^2}"], ["Tag", "E = mc^2 \\tag{1}"], ["Cases", "f(x) = \\begin{cases} x & x \\geq 0 \\\\ -x & x < 0 \\end{cases}"], ["Integral and limit", "\\lim_{n \\to \\infty} \\left(1 + \\frac{1}{n}\\right)^n = \\int_0^\\infty e^{-x}\\,dx + 1"], ["Devanagari in \\text{}", "\\text{क्षेत्रफल} = \\pi r^2"], ["Devanagari outside \\text{}", "क्षेत्रफल = \\pi r^2, \\; श्रम + ज्ञान"], ["Conjuncts", "\\text{क्ष त्र ज्ञ श्र द्ध ह्म}"], ["Native fraction", "\\frac{\\text{कुल अङ्क}}{\\text{जम्मा}} \\times 100"], ["Malformed", "\\frac{a}{"], ["Undefined macro", "\\foo{x} + \\bar{y}"]]

                delegate: Rectangle {
                    required property var modelData

                    width: 400
                    height: 150
                    radius: 10
                    color: "white"
                    border.color: "#e5e7eb"

                    Text {
                        x: 10
                        y: 8
                        text: modelData[0]
                        color: "#6b7280"
                        font.pixelSize: 12
                    }

                    MathView {
                        y: 14
                        width: parent.width
                        tex: modelData[1]
                        display: true
                        baseFontSize: 17
                        readerScale: 0.5
                    }
                }
            }
        }
    }

    RichHtmlViewer {
        id: viewer

        anchors.fill: parent
        visible: window.notePage
        theme: window.noteTheme
        fontScale: 1.2
        headerHeight: 12
        email: "reader@example.com"
        phone: "98XXXXXXXX"
        html: "<h1 class=\"note-h1\">संविधान र गणित — " + window.noteTheme + "</h1>\n<p class=\"note-paragraph\">Nepal's constitution of 2072 BS has <span class=\"note-text-bold\">35 parts</span>, <span class=\"note-text-italic\">308 articles</span> and <span class=\"note-bg-yellow\">9 schedules</span>. नेपालको संविधान २०७२ मा ३५ भाग छन्।</p>\n<!-- editor note: not shown -->\n<p class=\"note-paragraph\">Area of a circle: <span class=\"math-inline\" data-math=\"A = \\pi r^2\"></span>, and the roots are</p>\n<span class=\"math-display\" data-math=\"x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}\"></span>\n<blockquote class=\"note-quote note-quote-important\" data-title=\"Remember\">Malformed maths stays as written: $\\frac{a}{$</blockquote>\n<table class=\"note-table\"><thead><tr><th class=\"note-table-cell note-table-cell-header\">Province</th><th class=\"note-table-cell note-table-cell-header\">Capital</th></tr></thead><tbody><tr><td class=\"note-table-cell\">Koshi</td><td class=\"note-table-cell\">Biratnagar</td></tr><tr><td class=\"note-table-cell\">Madhesh</td><td class=\"note-table-cell\">Janakpur</td></tr><tr><td class=\"note-table-cell\">Bagmati</td><td class=\"note-table-cell\">Hetauda</td></tr></tbody></table>\n<p class=\"note-paragraph\"><span class=\"note-text-teal\">teal</span> <span class=\"note-text-magenta\">magenta</span> <span class=\"note-text-purple\">purple</span> <span class=\"note-text-code\">code</span> <a class=\"note-link\" href=\"https://example.com\">a link</a></p>\n<ul class=\"note-ul\"><li class=\"note-li\">\\(e^{i\\pi} + 1 = 0\\)</li><li class=\"note-li\">\\[\\sum_{k=1}^n k = \\frac{n(n+1)}{2}\\]</li></ul>"
    }
}
