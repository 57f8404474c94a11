// Bundles the MathJax entry into one script for the client's JavaScript engine.
// Usage: node build.mjs <output file>
import * as esbuild from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const out = process.argv[2] || path.join(here, 'mathjax-bundle.js');

// The engine handles prototype-chained attribute lookups poorly: swap in the flat store.
const flatAttributes = {
    name: 'flat-attributes',
    setup(build) {
        build.onResolve({ filter: /Attributes\.js$/ }, (args) => {
            if (!args.importer.includes('mathjax-full') || !args.importer.includes('MmlTree')) return undefined;
            const target = path.resolve(args.resolveDir, args.path);
            if (!target.endsWith(path.join('core', 'MmlTree', 'Attributes.js'))) return undefined;
            return { path: path.join(here, 'flat-attributes.js') };
        });
    },
};

await esbuild.build({
    entryPoints: [path.join(here, 'entry.js')],
    bundle: true,
    format: 'iife',
    globalName: 'KorvanaMath',
    platform: 'neutral',
    target: 'es2016',
    mainFields: ['module', 'main'],
    minify: true,
    legalComments: 'none',
    // The Qt 6.4 engine has no globalThis.
    banner: { js: 'var globalThis = (function () { return this; })();' },
    plugins: [flatAttributes],
    outfile: out,
    logLevel: 'warning',
});
