// The MathJax bundle of the client under Node.js, for a side-by-side comparison with the
// client's engine: prints {load_ms, cold:{median,p95}, warm:{median,p95}, rss_mb} as JSON.
// Usage: node node_bench.mjs <bundle.js> <formulas.json> [rounds]
import fs from 'node:fs';
import vm from 'node:vm';

const [bundlePath, formulasPath, roundsArg] = process.argv.slice(2);
const formulas = JSON.parse(fs.readFileSync(formulasPath, 'utf8'));
const rounds = Number(roundsArg || 20);

const quantile = (values, q) => {
    const s = [...values].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

const rssBefore = process.memoryUsage().rss;
const t0 = performance.now();
const context = vm.createContext({});
vm.runInContext(fs.readFileSync(bundlePath, 'utf8'), context);
const api = context.KorvanaMath;
// Same shape of measuring hook as the client (a plain estimate here).
api.init((text, family, size) => 0.55 * size * [...text].length, 'Noto Sans Devanagari');
const loadMs = performance.now() - t0;

const cold = formulas.map((tex) => {
    const t = performance.now();
    api.convert(tex);
    return performance.now() - t;
});
const warm = [];
const warmCpu = [];
for (let r = 0; r < rounds; r++) {
    for (const tex of formulas) {
        const c = process.cpuUsage();
        const t = performance.now();
        api.convert(tex);
        warm.push(performance.now() - t);
        const used = process.cpuUsage(c);
        warmCpu.push((used.user + used.system) / 1000);
    }
}
console.log(JSON.stringify({
    load_ms: loadMs,
    cold: { median: quantile(cold, 0.5), p95: quantile(cold, 0.95) },
    warm: { median: quantile(warm, 0.5), p95: quantile(warm, 0.95) },
    // CPU time per conversion: fairer than wall time on a busy machine.
    warm_cpu: { median: quantile(warmCpu, 0.5), p95: quantile(warmCpu, 0.95) },
    rss_mb: (process.memoryUsage().rss - rssBefore) / (1024 * 1024),
}));
