import QtQuick
import QtTest
import Korvana.Practice
import Korvana.Frame

// The renderer views in a real window: renderer choice, maths drawn after the engine answers,
// display maths as blocks, wrapping rows.
Item {
    id: root

    width: 600
    height: 800

    Component {
        id: rendererComponent

        ContentRenderer {
            width: 400
        }
    }

    Component {
        id: flowComponent

        BaselineFlow {
            width: 100
            spacing: 2

            Rectangle {
                width: 60
                height: 20
                baselineOffset: 15
            }

            Rectangle {
                width: 60
                height: 40
                baselineOffset: 30
            }

            Rectangle {
                width: 30
                height: 10
                baselineOffset: 10
            }
        }
    }

    TestCase {
        name: "ContentRenderer"
        when: windowShown

        function findAll(item, typeName, out) {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i];
                if (String(c).indexOf(typeName) === 0)
                    out.push(c);
                findAll(c, typeName, out);
            }
            return out;
        }

        function test_choice_data() {
            return [{
                    "tag": "markdown flag",
                    "content": "**b** $x$",
                    "hasMath": true,
                    "hasMarkdown": true,
                    "kind": "markdown"
                }, {
                    "tag": "maths flag",
                    "content": "plain",
                    "hasMath": true,
                    "hasMarkdown": false,
                    "kind": "math"
                }, {
                    "tag": "dollar sign",
                    "content": "costs $5",
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "math"
                }, {
                    "tag": "plain",
                    "content": "just words",
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "plain"
                }, {
                    "tag": "bilingual",
                    "content": {
                        "en": "English",
                        "np": ""
                    },
                    "hasMath": false,
                    "hasMarkdown": false,
                    "kind": "plain"
                }];
        }

        function test_choice(data) {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": data.content,
                    "hasMath": data.hasMath,
                    "hasMarkdown": data.hasMarkdown,
                    "language": "np"
                });
            compare(r.kind, data.kind);
            tryVerify(() => r.implicitHeight > 0, 5000);
        }

        function test_bilingualFallsBackToEnglish() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "English",
                        "np": ""
                    },
                    "language": "np"
                });
            compare(r.text, "English");
        }

        // With no language of its own the renderer follows the language store, and a switch there
        // redraws the question at once.
        function test_followsTheLanguageStore() {
            verify(LanguageStore.setLanguageOnClient("en"));
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "Which planet is largest?",
                        "np": "सबैभन्दा ठूलो ग्रह कुन हो?"
                    }
                });
            const drawn = () => findAll(r, "QQuickText", []).map(t => t.text).join("|");
            compare(r.text, "Which planet is largest?");
            compare(drawn(), "Which planet is largest?");
            verify(LanguageStore.setLanguageOnClient("np"));
            compare(r.text, "सबैभन्दा ठूलो ग्रह कुन हो?");
            compare(drawn(), "सबैभन्दा ठूलो ग्रह कुन हो?");
            // A renderer given a language keeps it whatever the store says.
            const fixed = createTemporaryObject(rendererComponent, root, {
                    "content": {
                        "en": "English",
                        "np": "नेपाली"
                    },
                    "language": "en"
                });
            compare(fixed.text, "English");
            verify(LanguageStore.setLanguageOnClient("en"));
            compare(r.text, "Which planet is largest?");
            compare(fixed.text, "English");
        }

        function test_loneDollarIsText() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "A ticket costs $5 today"
                });
            waitForRendering(r);
            compare(findAll(r, "MathView", []).length, 0);
        }

        function test_mathsIsDrawn() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "Solve $$x^2 = 4$$ then $y + 1$ and $a$ $b$",
                    "hasMath": true
                });
            const views = findAll(r, "MathView", []);
            compare(views.length, 3);
            compare(views[0].display, true);
            verify(views[0].block);
            compare(views[2].tex, "a b");
            tryVerify(() => views.every(v => v.ready), 20000);
            const svgs = findAll(r, "MathSvgImage", []);
            verify(svgs.length >= 3);
            verify(svgs.every(s => !s.visible || s.width > 0));
            // Inline maths sits on the text baseline, inside the row.
            verify(!views[1].block);
            verify(views[1].height < 40);
        }

        function test_malformedNeverFails() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "Broken $\\frac{a}{$ here",
                    "hasMath": true
                });
            const views = findAll(r, "MathView", []);
            compare(views.length, 1);
            tryVerify(() => views[0].ready, 20000);
            verify(views[0].width > 0);
        }

        // A mixed stem reads as typeset text: words between formulas are one run shaped by the font
        // (its own word gaps), drawn by one text item per line; a full stop follows the formula before
        // it with no gap; a word after a formula is one space of the font away; English and Nepali.
        function test_mixedStemSpacing_data() {
            return [{
                    "tag": "english",
                    "content": "Half of $240$ is $120$, so the price is $x$. Then stop",
                    "run": "Half of "
                }, {
                    "tag": "nepali",
                    "content": "लागत $240$ को आधा $120$ हो, मूल्य कति $x$. अब नेपाल",
                    "run": "लागत "
                }];
        }
        function test_mixedStemSpacing(data) {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": data.content,
                    "hasMath": true,
                    "fontSize": 17
                });
            const views = findAll(r, "MathView", []);
            tryVerify(() => views.length === 3 && views.every(v => v.ready), 20000);
            waitForRendering(r);
            const texts = findAll(r, "QQuickText", []).filter(t => t.visible && t.text.length > 0 && t.parent === views[0].parent);
            const metrics = Qt.createQmlObject("import QtQuick; FontMetrics { font.pixelSize: 17 }", r);
            const space = metrics.advanceWidth(" ");
            // The words before the first formula are one item, one space between them.
            const first = texts.find(t => t.text === data.run);
            verify(first, "one text item for '" + data.run + "' among " + texts.map(t => "'" + t.text + "'").join(", "));
            // Far fewer items than words and gaps.
            verify(texts.length <= 5, texts.length + " text items");
            // Each item ends where the font's shaping of its text ends: the next item starts there.
            const sameLine = (a, b) => Math.abs((a.y + a.baselineOffset) - (b.y + b.baselineOffset)) < 0.5;
            verify(sameLine(first, views[0]));
            const firstEnd = first.x + metrics.advanceWidth(first.text);
            verify(Math.abs(views[0].x - firstEnd) <= 1, "gap before the first formula: " + (views[0].x - firstEnd));
            // The full stop hugs the formula before it.
            const x = views[2];
            const stop = texts.find(t => t.text.indexOf(".") === 0);
            verify(stop, "a text starting with the full stop");
            verify(sameLine(stop, x));
            verify(Math.abs(stop.x - (x.x + x.width)) <= 0.5, "gap before the full stop: " + (stop.x - (x.x + x.width)));
            // The words after the first formula start with one space, right after it.
            const after = texts.find(t => Math.abs(t.x - (views[0].x + views[0].width)) <= 0.5 && sameLine(t, views[0]));
            verify(after, "a text right after the first formula");
            verify(/^ \S/.test(after.text), "'" + after.text + "' starts with one space");
            // Before every formula, the words end where the font's advance ends: a word ending in a
            // vowel sign drawn before its consonant (कति) adds no gap of its own.
            for (const v of views) {
                const before = texts.find(t => sameLine(t, v) && t.x < v.x && !texts.some(u => sameLine(u, v) && u.x > t.x && u.x < v.x));
                verify(before, "a text before the formula " + v.tex);
                const end = before.x + metrics.advanceWidth(before.text);
                verify(Math.abs(v.x - end) <= 1, "gap before " + v.tex + " after '" + before.text + "': " + (v.x - end));
            }
            // Kept beside the test's output to be looked at.
            let saved = false;
            r.grabToImage(result => saved = result.saveToFile("mixed-stem-" + data.tag + ".png"));
            tryVerify(() => saved, 5000);
        }

        // Punctuation written right after a tall formula drawn as a block sits beside the formula, on
        // its baseline, instead of on a line of its own; the words after it start the next line.
        function test_punctuationAfterBlock_data() {
            return [{
                    "tag": "danda",
                    "content": "$\\frac{240}{2} + 30 = 150$। अब अर्को",
                    "mark": "।",
                    "next": "अब अर्को"
                }, {
                    "tag": "full stop",
                    "content": "so $\\sqrt{x^2 + 1}$. Then",
                    "mark": ".",
                    "next": "Then"
                }];
        }
        function test_punctuationAfterBlock(data) {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": data.content,
                    "hasMath": true,
                    "fontSize": 17
                });
            const views = findAll(r, "MathView", []);
            tryVerify(() => views.length === 1 && views[0].ready, 20000);
            waitForRendering(r);
            const v = views[0];
            verify(v.block, "the formula is drawn as a block");
            const texts = findAll(r, "QQuickText", []).filter(t => t.visible && t.text.length > 0 && t.parent === v.parent);
            const mark = texts.find(t => t.text === data.mark);
            verify(mark, "the mark alone among " + texts.map(t => "'" + t.text + "'").join(", "));
            fuzzyCompare(mark.x, v.blockContentRight, 0.5);
            fuzzyCompare(mark.y + mark.baselineOffset, v.y + v.blockBaseline, 0.5);
            const next = texts.find(t => t.text === data.next);
            verify(next, "the words after it");
            compare(next.x, 0);
            verify(next.y >= v.y + v.height - 0.5, "the words start below the formula");
            let saved = false;
            r.grabToImage(result => saved = result.saveToFile("after-block-" + data.tag.replace(" ", "-") + ".png"));
            tryVerify(() => saved, 5000);
        }

        // Markdown with maths lays its words out one by one: a word ending in a vowel sign drawn
        // before its consonant still ends at its advance, one space before what follows.
        function test_markdownWordGap() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "**र** बाँकी $12$ भए $x$ कति हुन्छ?",
                    "hasMath": true,
                    "hasMarkdown": true,
                    "fontSize": 17
                });
            const views = findAll(r, "MathView", []);
            tryVerify(() => views.length === 2 && views.every(v => v.ready), 20000);
            waitForRendering(r);
            const texts = findAll(r, "QQuickText", []).filter(t => t.visible);
            const kati = texts.find(t => t.text.indexOf("कति") >= 0);
            const next = texts.find(t => t.text.indexOf("हुन्छ") >= 0);
            verify(kati && next);
            const metrics = Qt.createQmlObject("import QtQuick; FontMetrics { font.pixelSize: 17 }", r);
            const gap = next.parent.x - (kati.parent.x + metrics.advanceWidth("कति"));
            verify(Math.abs(gap - metrics.advanceWidth(" ")) <= 1, "gap after कति " + gap + " vs space " + metrics.advanceWidth(" "));
        }

        // A long run wraps at word gaps: a line never starts with a gap, every line fits the width, and
        // lines follow each other by the line height.
        function test_runWraps() {
            const r = createTemporaryObject(rendererComponent, root, {
                    "content": "$x$ " + "शब्द word ".repeat(30) + "$y$ end",
                    "hasMath": true,
                    "fontSize": 17,
                    "lineHeight": 26
                });
            const views = findAll(r, "MathView", []);
            tryVerify(() => views.length === 2 && views.every(v => v.ready), 20000);
            waitForRendering(r);
            const texts = findAll(r, "QQuickText", []).filter(t => t.visible && t.text.length > 0 && t.parent === views[0].parent);
            verify(texts.length >= 3, texts.length + " lines");
            const tops = [];
            for (const t of texts) {
                verify(t.x + t.implicitWidth <= r.width + 1, "'" + t.text + "' overflows");
                if (t.x === 0) {
                    verify(!/^\s/.test(t.text), "a line starts with a gap: '" + t.text + "'");
                    tops.push(t.y);
                }
            }
            tops.sort((a, b) => a - b);
            for (let i = 1; i < tops.length; ++i)
                verify(Math.abs(tops[i] - tops[i - 1] - 26) <= 1, "line " + i + " at " + tops[i]);
            // Every word is drawn once, in order.
            const drawn = texts.slice().sort((a, b) => a.y - b.y || a.x - b.x).map(t => t.text.trim()).join(" ");
            compare(drawn.split(/\s+/).length, 61);
        }

        function test_flowWrapsOnBaselines() {
            const f = createTemporaryObject(flowComponent, root);
            waitForRendering(f);
            const a = f.children[0], b = f.children[1], c = f.children[2];
            // 60 + 2 + 60 > 100: the second item starts a new line, the third joins it.
            compare(a.x, 0);
            compare(b.x, 0);
            verify(b.y >= a.height);
            compare(c.x, 62);
            compare(c.y + c.baselineOffset, b.y + b.baselineOffset);
            compare(f.implicitHeight, b.y + b.height);
        }
    }
}
