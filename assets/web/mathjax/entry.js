// TeX -> SVG for the client's JavaScript engine: MathJax's direct API over the lite DOM.
// Exposes KorvanaMath.init(measure) and KorvanaMath.convert(tex) -> SVG text.
import { mathjax } from 'mathjax-full/js/mathjax.js';
import { TeX } from 'mathjax-full/js/input/tex.js';
import { SVG } from 'mathjax-full/js/output/svg.js';
import { liteAdaptor } from 'mathjax-full/js/adaptors/liteAdaptor.js';
import { RegisterHTMLHandler } from 'mathjax-full/js/handlers/html.js';
import { SVGTextNode } from 'mathjax-full/js/output/svg/Wrappers/TextNode.js';
import { SVGmtable } from 'mathjax-full/js/output/svg/Wrappers/mtable.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/textmacros/TextMacrosConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/noerrors/NoErrorsConfiguration.js';
import 'mathjax-full/js/input/tex/noundefined/NoUndefinedConfiguration.js';

const PACKAGES = ['base', 'ams', 'newcommand', 'textmacros', 'color', 'noerrors', 'noundefined'];

let adaptor = null;
let doc = null;
let measureHook = null;
let devanagariFamily = '';
const DEVANAGARI = /[\u0900-\u097F]/;

// Width of a text element in ems, from the host's font metrics when it gave us a hook.
function measureNode(node, em) {
    const text = adaptor.textContent(node);
    if (!measureHook) {
        return [0.6 * Array.from(text).length, 0.8];
    }
    const size = parseFloat(adaptor.getAttribute(node, 'font-size')) || em;
    const text0 = text;
    const family = DEVANAGARI.test(text0) && devanagariFamily ? devanagariFamily : adaptor.getAttribute(node, 'font-family') || 'serif';
    const italic = adaptor.getAttribute(node, 'font-style') === 'italic';
    const bold = adaptor.getAttribute(node, 'font-weight') === 'bold';
    return [measureHook(text, family, size, italic, bold) / em, 0.8];
}

// Characters outside MathJax's fonts come out one <text> per character, which breaks
// conjuncts of Devanagari. Group each run of unknown characters into one text element,
// measured as a whole.
function unknownRuns(wrapper, text, variant) {
    const runs = [];
    let pending = '';
    for (const n of wrapper.remappedText(text, variant)) {
        const data = wrapper.getVariantChar(variant, n)[3];
        if (data.unknown) {
            pending += String.fromCodePoint(n);
            continue;
        }
        if (pending) {
            runs.push({ text: pending });
            pending = '';
        }
        runs.push({ code: n });
    }
    if (pending) runs.push({ text: pending });
    return runs;
}

function patchTextNode() {
    const proto = SVGTextNode.prototype;
    proto.computeBBox = function (bbox) {
        const variant = this.parent.variant;
        const text = this.node.getText();
        if (variant === '-explicitFont') {
            const font = this.jax.getFontData(this.parent.styles);
            const { w, h, d } = this.jax.measureText(text, variant, font);
            bbox.h = h;
            bbox.d = d;
            bbox.w = w;
            return;
        }
        const runs = unknownRuns(this, text, variant);
        bbox.empty();
        let count = 0;
        for (const run of runs) {
            let h, d, w, data;
            if (run.text !== undefined) {
                ({ w, h, d } = this.jax.measureText(run.text, variant));
                data = {};
                count += 2;
            } else {
                [h, d, w, data] = this.getVariantChar(variant, run.code);
                count++;
            }
            bbox.w += w;
            if (h > bbox.h) bbox.h = h;
            if (d > bbox.d) bbox.d = d;
            bbox.ic = data.ic || 0;
            bbox.sk = data.sk || 0;
            bbox.dx = data.dx || 0;
        }
        if (count > 1) bbox.sk = 0;
        bbox.clean();
    };
    proto.toSVG = function (parent) {
        const text = this.node.getText();
        const variant = this.parent.variant;
        if (text.length === 0) return;
        if (variant === '-explicitFont') {
            this.element = this.adaptor.append(parent, this.jax.unknownText(text, variant));
            return;
        }
        if (this.parent.childNodes.length > 1) {
            parent = this.element = this.adaptor.append(parent, this.svg('g', { 'data-mml-node': 'text' }));
        }
        let x = 0;
        for (const run of unknownRuns(this, text, variant)) {
            if (run.text !== undefined) {
                const node = this.adaptor.append(parent, this.jax.unknownText(run.text, variant));
                this.place(x, 0, node);
                x += this.jax.measureTextNodeWithCache(node, run.text, variant).w;
            } else {
                x += this.placeChar(run.code, x, 0, parent, variant);
            }
        }
    };
}

function init(measure, devanagari) {
    measureHook = typeof measure === 'function' ? measure : null;
    devanagariFamily = devanagari ? String(devanagari) : '';
    patchTables();
    adaptor = liteAdaptor();
    adaptor.nodeSize = (node, em) => measureNode(node, em || 1);
    RegisterHTMLHandler(adaptor);
    patchTextNode();
    const tex = new TeX({ packages: PACKAGES });
    const svg = new SVG({ fontCache: 'local' });
    doc = mathjax.document('', { InputJax: tex, OutputJax: svg });
    return true;
}

// Labelled equations (\tag) normally fill the container's width through nested percentage
// layouts; lay them out at their natural width with the label placed explicitly instead.
function patchTables() {
    const proto = SVGmtable.prototype;
    const percentageWidth = proto.getPercentageWidth;
    proto.getPercentageWidth = function () {
        if (!this.hasLabels) percentageWidth.call(this);
    };
    proto.handleLabels = function (svg, parent, dx) {
        if (!this.hasLabels) return;
        // The labels group of a top-level table is flipped for the nested layout we do not use.
        this.adaptor.removeAttribute(this.labels, 'transform');
        this.spaceLabels();
        this.subTable(svg, this.labels, this.node.attributes.get('side'), dx);
    };
}

function children(node) {
    return (node.children || []).filter((c) => c.kind !== '#text' && c.kind !== '#comment');
}

function walk(node, visit) {
    for (const child of children(node)) {
        visit(child);
        walk(child, visit);
    }
}

// Ink extent of a glyph path (absolute commands, as MathJax writes them).
function pathBox(d) {
    const tokens = String(d).match(/[A-Za-z]|-?\d*\.?\d+(?:e-?\d+)?/g) || [];
    const box = [Infinity, Infinity, -Infinity, -Infinity];
    const add = (x, y) => {
        if (x !== null) {
            box[0] = Math.min(box[0], x);
            box[2] = Math.max(box[2], x);
        }
        if (y !== null) {
            box[1] = Math.min(box[1], y);
            box[3] = Math.max(box[3], y);
        }
    };
    let cmd = 'M';
    let i = 0;
    while (i < tokens.length) {
        const t = tokens[i];
        if (/[A-Za-z]/.test(t)) {
            cmd = t;
            i++;
            continue;
        }
        if (cmd === 'H') {
            add(parseFloat(t), null);
            i++;
        } else if (cmd === 'V') {
            add(null, parseFloat(t));
            i++;
        } else {
            add(parseFloat(t), parseFloat(tokens[i + 1]));
            i += 2;
        }
    }
    return box[0] <= box[2] ? box : null;
}

function parseTransform(text) {
    let m = [1, 0, 0, 1, 0, 0]; // a b c d e f, only scale and translate occur here
    const re = /(translate|scale)\(\s*([-\d.e]+)[\s,]*([-\d.e]+)?\s*\)/g;
    let part;
    while ((part = re.exec(text || ''))) {
        const x = parseFloat(part[2]);
        const y = part[3] === undefined ? (part[1] === 'scale' ? x : 0) : parseFloat(part[3]);
        if (part[1] === 'translate') {
            m = [m[0], 0, 0, m[3], m[4] + m[0] * x, m[5] + m[3] * y];
        } else {
            m = [m[0] * x, 0, 0, m[3] * y, m[4], m[5]];
        }
    }
    return m;
}

// Clip [lo, hi] scaled by s and shifted by t to the window [w0, w1] by rescaling: exact for the
// constant-section extenders MathJax stretches inside nested <svg> elements.
function clipAxis(lo, hi, s, t, w0, w1) {
    const a = t + s * lo;
    const b = t + s * hi;
    const p = Math.max(Math.min(a, b), w0);
    const q = Math.min(Math.max(a, b), w1);
    if (q <= p || hi === lo) return [s, t];
    const ns = (a <= b ? q - p : p - q) / (hi - lo);
    return [ns, (a <= b ? p : q) - ns * lo];
}

// The drawing library ignores nested <svg> elements: turn each into a translated group and clip
// its glyphs geometrically.
function flattenNested(root, paths) {
    const nested = [];
    walk(root, (node) => {
        if (node.kind === 'svg') nested.push(node);
    });
    for (const node of nested) {
        const num = (name) => parseFloat(adaptor.getAttribute(node, name)) || 0;
        const vb = (adaptor.getAttribute(node, 'viewBox') || '').split(/[\s,]+/).map(parseFloat);
        const [vx, vy, vw, vh] = vb.length === 4 ? vb : [0, 0, num('width'), num('height')];
        const w = num('width') || vw;
        const h = num('height') || vh;
        const sx = vw ? w / vw : 1;
        const sy = vh ? h / vh : 1;
        for (const child of children(node)) {
            if (child.kind !== 'use') continue;
            const href = adaptor.getAttribute(child, 'xlink:href') || adaptor.getAttribute(child, 'href') || '';
            const box = paths.get(href.replace(/^#/, ''));
            if (!box) continue;
            const m = parseTransform(adaptor.getAttribute(child, 'transform'));
            const [nsx, ntx] = clipAxis(box[0], box[2], m[0], m[4], vx, vx + vw);
            const [nsy, nty] = clipAxis(box[1], box[3], m[3], m[5], vy, vy + vh);
            adaptor.setAttribute(child, 'transform', `translate(${ntx},${nty}) scale(${nsx},${nsy})`);
        }
        const g = adaptor.node('g', { transform: `translate(${num('x')},${num('y')}) scale(${sx},${sy}) translate(${-vx},${-vy})` });
        for (const child of [...node.children]) adaptor.append(g, child);
        adaptor.replace(g, node);
    }
}

// QtSvg draws stroke-width 0 as a hairline (which also strokes text), and never sees the style
// sheet that colours MathJax's error box.
function fixStrokesAndErrors(svg) {
    walk(svg, (node) => {
        if (node.kind === 'g' && adaptor.getAttribute(node, 'stroke-width') === '0') {
            adaptor.removeAttribute(node, 'stroke-width');
            adaptor.setAttribute(node, 'stroke', 'none');
        } else if (adaptor.hasAttribute(node, 'stroke-width') && !adaptor.hasAttribute(node, 'stroke')) {
            adaptor.setAttribute(node, 'stroke', 'currentColor');
        }
        if (node.kind === 'g' && adaptor.getAttribute(node, 'data-mml-node') === 'merror') {
            for (const child of children(node)) {
                if (child.kind === 'rect' && adaptor.hasAttribute(child, 'data-background')) {
                    adaptor.setAttribute(child, 'fill', '#F5B400');
                    adaptor.setAttribute(child, 'fill-opacity', '0.22');
                }
            }
        }
        if (node.kind === 'text' && devanagariFamily && DEVANAGARI.test(adaptor.textContent(node))) {
            adaptor.setAttribute(node, 'font-family', devanagariFamily);
        }
    });
}

// Display style, em 16 and ex 8; the caller scales the result.
function convert(tex) {
    if (!doc) init(null);
    const container = doc.convert(String(tex), { display: true, em: 16, ex: 8, containerWidth: 1 });
    const svg = children(container)[0];
    const paths = new Map();
    walk(svg, (node) => {
        if (node.kind === 'path' && adaptor.hasAttribute(node, 'id')) {
            const box = pathBox(adaptor.getAttribute(node, 'd'));
            if (box) paths.set(adaptor.getAttribute(node, 'id'), box);
        }
    });
    flattenNested(svg, paths);
    fixStrokesAndErrors(svg);
    return adaptor.outerHTML(svg);
}

export { init, convert };
