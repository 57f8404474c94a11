// Drop-in for mathjax-full's core/MmlTree/Attributes.js.
// The original stacks four objects through prototype chains, which the Qt JavaScript engine
// handles very slowly; this keeps four flat objects and walks them by hand, same lookups.

export const INHERIT = '_inherit_';

const hasOwn = Object.prototype.hasOwnProperty;
// One merged defaults view per (node defaults, global defaults) pair; callers only read it.
const defaultViews = new Map();

function defaultView(defaults, global) {
    let byGlobal = defaultViews.get(defaults);
    if (!byGlobal) {
        byGlobal = new Map();
        defaultViews.set(defaults, byGlobal);
    }
    let view = byGlobal.get(global);
    if (!view) {
        view = Object.assign(Object.create(global), defaults);
        byGlobal.set(global, view);
    }
    return view;
}

export class Attributes {
    constructor(defaults, global) {
        this.global = global;
        this.defaults = defaults;
        this.inherited = {};
        this.attributes = {};
    }

    set(name, value) {
        this.attributes[name] = value;
    }

    setList(list) {
        Object.assign(this.attributes, list);
    }

    lookupInherited(name) {
        if (hasOwn.call(this.inherited, name)) return this.inherited[name];
        if (hasOwn.call(this.defaults, name)) return this.defaults[name];
        return this.global[name];
    }

    get(name) {
        let value = hasOwn.call(this.attributes, name) ? this.attributes[name] : this.lookupInherited(name);
        if (value === INHERIT) {
            value = this.global[name];
        }
        return value;
    }

    getExplicit(name) {
        if (!hasOwn.call(this.attributes, name)) {
            return undefined;
        }
        return this.attributes[name];
    }

    getList(...names) {
        const values = {};
        for (const name of names) {
            values[name] = this.get(name);
        }
        return values;
    }

    setInherited(name, value) {
        this.inherited[name] = value;
    }

    getInherited(name) {
        return this.lookupInherited(name);
    }

    getDefault(name) {
        if (hasOwn.call(this.defaults, name)) return this.defaults[name];
        return this.global[name];
    }

    isSet(name) {
        return hasOwn.call(this.attributes, name) || hasOwn.call(this.inherited, name);
    }

    hasDefault(name) {
        return hasOwn.call(this.defaults, name) || (name in this.global);
    }

    getExplicitNames() {
        return Object.keys(this.attributes);
    }

    getInheritedNames() {
        return Object.keys(this.inherited);
    }

    getDefaultNames() {
        return Object.keys(this.defaults);
    }

    getGlobalNames() {
        return Object.keys(this.global);
    }

    getAllAttributes() {
        return this.attributes;
    }

    getAllInherited() {
        return this.inherited;
    }

    getAllDefaults() {
        return defaultView(this.defaults, this.global);
    }

    getAllGlobals() {
        return this.global;
    }
}
