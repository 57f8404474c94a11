// Drives the local service with the hosted backend's own JavaScript client. Run by
// tst_service_conformance, which starts the service, creates the conf_* tables and passes
// KORVANA_BACKEND_URL, KORVANA_BACKEND_ANON_KEY, ADMIN_EMAIL/ADMIN_PASSWORD and STUDENT_EMAIL.
import { createClient } from '@supabase/supabase-js';
import ws from 'ws';
import assert from 'node:assert/strict';

const url = process.env.KORVANA_BACKEND_URL;
const key = process.env.KORVANA_BACKEND_ANON_KEY;

function memoryStorage() {
  const m = new Map();
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => void m.set(k, v),
    removeItem: (k) => void m.delete(k),
  };
}

function client() {
  return createClient(url, key, {
    auth: { persistSession: true, autoRefreshToken: false, detectSessionInUrl: false, flowType: 'pkce', storage: memoryStorage() },
    realtime: { transport: ws },
  });
}

let failures = 0;
async function check(name, fn) {
  try {
    await fn();
    console.log(`ok - ${name}`);
  } catch (e) {
    failures++;
    console.log(`not ok - ${name}: ${e && e.stack ? e.stack : e}`);
  }
}

function ok({ data, error, ...rest }) {
  if (error) throw new Error(`unexpected error ${JSON.stringify(error)}`);
  return { data, ...rest };
}

const anon = client();
const admin = client();

await check('password sign-in', async () => {
  const { data } = ok(await admin.auth.signInWithPassword({ email: process.env.ADMIN_EMAIL, password: process.env.ADMIN_PASSWORD }));
  assert.equal(data.user.email, process.env.ADMIN_EMAIL);
  assert.ok(data.session.access_token.split('.').length === 3);
});

await check('wrong password is refused', async () => {
  const { error } = await client().auth.signInWithPassword({ email: process.env.ADMIN_EMAIL, password: 'wrong' });
  assert.ok(error);
  assert.match(error.message, /Invalid login credentials/);
});

await check('select with to-one embedding and aliases', async () => {
  const { data } = ok(await anon.from('conf_book').select('id, name:title, writer:conf_author(name)').eq('id', 1).single());
  assert.deepEqual(data, { id: 1, name: 'Muna Madan', writer: { name: 'Laxmi Prasad Devkota' } });
});

await check('embedding named by the foreign-key column', async () => {
  const { data } = ok(await anon.from('conf_book').select('title, author:author_id(id)').eq('id', 2).single());
  assert.deepEqual(data, { title: 'Shakuntala', author: { id: 1 } });
});

await check('select with to-many embedding, filtered and ordered', async () => {
  const { data } = ok(await anon.from('conf_author').select('name, books:conf_book(title, year)')
    .eq('id', 1).order('year', { referencedTable: 'conf_book', ascending: false }));
  assert.equal(data.length, 1);
  assert.deepEqual(data[0].books.map((b) => b.year), [1945, 1936]);
});

await check('inner embedding filters the parents', async () => {
  const { data } = ok(await anon.from('conf_author').select('id, conf_book!inner(id)').eq('conf_book.year', 1936));
  assert.deepEqual(data.map((r) => r.id), [1]);
});

const filterCases = [
  ['eq', (q) => q.eq('year', 1936), [1]],
  ['neq (nulls never match)', (q) => q.neq('year', 1936), [2, 3, 4]],
  ['gt', (q) => q.gt('year', 1960), [3, 4]],
  ['gte', (q) => q.gte('year', 1961), [3, 4]],
  ['lt', (q) => q.lt('year', 1945), [1]],
  ['lte', (q) => q.lte('year', 1945), [1, 2]],
  ['is null', (q) => q.is('year', null), [5]],
  ['in', (q) => q.in('title', ['Muna Madan', 'Seto Bagh', 'no such']), [1, 3]],
  ['contains on an array', (q) => q.contains('tags', ['classic']), [1, 2]],
  ['contains on json', (q) => q.contains('meta', { lang: 'en' }), [4]],
  ['or', (q) => q.or('year.lt.1940,title.eq.Seto Bagh'), [1, 3]],
  ['or with nested and', (q) => q.or('and(year.gte.1940,year.lte.1960),id.eq.5'), [2, 5]],
  ['not', (q) => q.not('year', 'is', null).not('tags', 'cs', '{classic}'), [3, 4]],
  ['value with comma and quote', (q) => q.eq('title', 'Him, "the" Hill'), [4]],
];
for (const [name, apply, ids] of filterCases) {
  await check(`filter ${name}`, async () => {
    const { data } = ok(await apply(anon.from('conf_book').select('id')).order('id'));
    assert.deepEqual(data.map((r) => r.id), ids);
  });
}

await check('order with nulls first and last', async () => {
  let { data } = ok(await anon.from('conf_book').select('id').order('year', { ascending: false, nullsFirst: true }));
  assert.deepEqual(data.map((r) => r.id), [5, 3, 4, 2, 1]);
  ({ data } = ok(await anon.from('conf_book').select('id').order('year', { ascending: true, nullsFirst: false })));
  assert.deepEqual(data.map((r) => r.id), [1, 2, 4, 3, 5]);
});

await check('range with exact count', async () => {
  const { data, count } = ok(await anon.from('conf_book').select('id', { count: 'exact' }).order('id').range(1, 2));
  assert.equal(count, 5);
  assert.deepEqual(data.map((r) => r.id), [2, 3]);
});

await check('count without rows', async () => {
  const { data, count } = ok(await anon.from('conf_book').select('*', { count: 'exact', head: true }).gt('year', 1940));
  assert.equal(count, 3);
  assert.equal(data, null);
});

for (const [rows, filter] of [[0, (q) => q.eq('id', 999)], [1, (q) => q.eq('id', 3)], [2, (q) => q.in('id', [1, 2])]]) {
  await check(`single() on ${rows} rows`, async () => {
    const { data, error, status } = await filter(anon.from('conf_book').select('id')).single();
    if (rows === 1) {
      assert.equal(error, null);
      assert.deepEqual(data, { id: 3 });
    } else {
      assert.equal(status, 406);
      assert.equal(error.code, 'PGRST116');
    }
  });
  await check(`maybeSingle() on ${rows} rows`, async () => {
    const { data, error } = await filter(anon.from('conf_book').select('id')).maybeSingle();
    if (rows === 2) {
      assert.equal(error.code, 'PGRST116');
    } else {
      assert.equal(error, null);
      assert.deepEqual(data, rows === 1 ? { id: 3 } : null);
    }
  });
}

await check('insert returning the row', async () => {
  const { data } = ok(await admin.from('conf_book').insert({ id: 10, title: 'New', author_id: 2, year: 2020 }).select('id, title, owner').single());
  assert.equal(data.title, 'New');
  assert.equal(data.owner, (await admin.auth.getUser()).data.user.id);
});

await check('insert of a duplicate key answers 409', async () => {
  const { error, status } = await admin.from('conf_book').insert({ id: 10, title: 'Again' });
  assert.equal(status, 409);
  assert.equal(error.code, '23505');
});

await check('upsert on conflict', async () => {
  ok(await admin.from('conf_book').upsert([{ id: 10, title: 'Renamed' }, { id: 11, title: 'Another' }], { onConflict: 'id' }));
  const { data } = ok(await anon.from('conf_book').select('id, title').in('id', [10, 11]).order('id'));
  assert.deepEqual(data, [{ id: 10, title: 'Renamed' }, { id: 11, title: 'Another' }]);
});

await check('update', async () => {
  const { data } = ok(await admin.from('conf_book').update({ year: 2021 }).eq('id', 10).select('id, year'));
  assert.deepEqual(data, [{ id: 10, year: 2021 }]);
});

await check('anonymous callers cannot write', async () => {
  const { error, status } = await anon.from('conf_book').insert({ id: 12, title: 'Anon' });
  assert.ok(error);
  assert.equal(status, 401);
  const update = await anon.from('conf_book').update({ title: 'x' }).eq('id', 10);
  assert.equal(update.status, 401);
});

await check('delete', async () => {
  const { data } = ok(await admin.from('conf_book').delete().in('id', [10, 11]).select('id'));
  assert.deepEqual(data.map((r) => r.id).sort(), [10, 11]);
  const { count } = ok(await anon.from('conf_book').select('*', { count: 'exact', head: true }));
  assert.equal(count, 5);
});

await check('rpc with defaults', async () => {
  assert.equal(ok(await anon.rpc('conf_add', { a: 1 })).data, 11);
  assert.equal(ok(await anon.rpc('conf_add', { a: 1, b: 2 })).data, 3);
  const { data } = ok(await anon.rpc('conf_books_after', { p_year: 1960 }));
  assert.deepEqual(data.map((r) => r.id).sort(), [3, 4]);
});

await check('rpc unknown procedure answers PGRST202', async () => {
  const { error } = await anon.rpc('conf_missing', { a: 1 });
  assert.equal(error.code, 'PGRST202');
});

await check('refresh rotates and a reused token is refused', async () => {
  const c = client();
  const first = ok(await c.auth.signInWithPassword({ email: process.env.ADMIN_EMAIL, password: process.env.ADMIN_PASSWORD })).data.session;
  const second = ok(await c.auth.refreshSession({ refresh_token: first.refresh_token })).data.session;
  assert.notEqual(second.refresh_token, first.refresh_token);
  const reuse = await client().auth.refreshSession({ refresh_token: first.refresh_token });
  assert.ok(reuse.error);
  assert.match(reuse.error.message, /Refresh Token/);
  // The whole family is revoked: the newest token is dead too.
  const after = await client().auth.refreshSession({ refresh_token: second.refresh_token });
  assert.ok(after.error);
});

await check('PKCE sign-in through the account chooser', async () => {
  const c = client();
  const redirectTo = 'http://127.0.0.1:45678/auth/callback?state=abc';
  const { data } = ok(await c.auth.signInWithOAuth({
    provider: 'google',
    options: { redirectTo, skipBrowserRedirect: true, queryParams: { prompt: 'select_account', access_type: 'offline' } },
  }));
  const page = await fetch(data.url);
  assert.equal(page.status, 200);
  const html = await page.text();
  assert.match(html, /Cancel/);
  const forms = [...html.matchAll(/<form[^>]*action="([^"]+)"[^>]*>(.*?)<\/form>/gs)];
  const form = forms.find((f) => f[2].includes(process.env.STUDENT_EMAIL));
  assert.ok(form, 'the student is offered');
  const fields = new URLSearchParams();
  for (const m of form[2].matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) {
    fields.append(m[1], m[2].replaceAll('&amp;', '&').replaceAll('&quot;', '"'));
  }
  const chosen = await fetch(new URL(form[1], url), { method: 'POST', body: fields, redirect: 'manual' });
  assert.equal(chosen.status, 303);
  const location = new URL(chosen.headers.get('location'));
  assert.equal(location.origin + location.pathname, 'http://127.0.0.1:45678/auth/callback');
  assert.equal(location.searchParams.get('state'), 'abc');
  const code = location.searchParams.get('code');
  const session = ok(await c.auth.exchangeCodeForSession(code)).data.session;
  assert.equal(session.user.email, process.env.STUDENT_EMAIL);
  const user = ok(await c.auth.getUser()).data.user;
  assert.equal(user.email, process.env.STUDENT_EMAIL);
  const profile = ok(await c.from('user').select('username').eq('id', user.id).single()).data;
  assert.equal(profile.username, 'Sita Sharma');
  ok(await c.auth.signOut());
  const refreshed = await client().auth.refreshSession({ refresh_token: session.refresh_token });
  assert.ok(refreshed.error, 'sign-out ends the session');
});

await check('cancel in the chooser returns an error to the caller', async () => {
  const c = client();
  const { data } = ok(await c.auth.signInWithOAuth({ provider: 'google', options: { redirectTo: 'http://127.0.0.1:45678/auth/callback', skipBrowserRedirect: true } }));
  const html = await (await fetch(data.url)).text();
  const form = [...html.matchAll(/<form[^>]*action="([^"]+)"[^>]*>(.*?)<\/form>/gs)].find((f) => f[2].includes('cancel'));
  const fields = new URLSearchParams();
  for (const m of form[2].matchAll(/<input type="hidden" name="([^"]+)" value="([^"]*)">/g)) fields.append(m[1], m[2].replaceAll('&amp;', '&'));
  const res = await fetch(new URL(form[1], url), { method: 'POST', body: fields, redirect: 'manual' });
  const location = new URL(res.headers.get('location'));
  assert.equal(location.searchParams.get('error'), 'access_denied');
  assert.equal(location.searchParams.get('code'), null);
});

await check('storage upload and public read', async () => {
  const body = Buffer.from('नमस्ते storage');
  ok(await admin.storage.from('kor-vana').upload('conformance/hello.txt', body, { contentType: 'text/plain', upsert: true }));
  const duplicate = await admin.storage.from('kor-vana').upload('conformance/hello.txt', body, { contentType: 'text/plain' });
  assert.ok(duplicate.error, 'no overwrite without upsert');
  ok(await admin.storage.from('kor-vana').upload('conformance/hello.txt', Buffer.from('second'), { contentType: 'text/plain', upsert: true }));
  const publicUrl = admin.storage.from('kor-vana').getPublicUrl('conformance/hello.txt').data.publicUrl;
  const res = await fetch(publicUrl);
  assert.equal(res.status, 200);
  assert.equal(await res.text(), 'second');
  const seeded = await fetch(admin.storage.from('kor-vana').getPublicUrl('categories/psc.png').data.publicUrl);
  assert.equal(seeded.headers.get('content-type'), 'image/png');
});

await check('storage upload of a Blob (multipart form)', async () => {
  const bytes = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x2d, 0x2d, 0x00, 0xff]);
  ok(await admin.storage.from('kor-vana').upload('conformance/form.png', new Blob([bytes], { type: 'image/png' }), { upsert: true }));
  const res = await fetch(admin.storage.from('kor-vana').getPublicUrl('conformance/form.png').data.publicUrl);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'image/png');
  assert.deepEqual(new Uint8Array(await res.arrayBuffer()), bytes);
});

await check('sign-out', async () => {
  ok(await admin.auth.signOut());
  assert.equal((await admin.auth.getSession()).data.session, null);
});

console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
process.exit(failures ? 1 : 0);
