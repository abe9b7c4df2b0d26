// Dumps tables of an Access file through the npm package mdb-reader, as JSON on stdout,
// in a form the jet tests compare with our reader:
//   node mdbreader_dump.mjs MODULE_DIR FILE            -> {"tables": [...]}
//   node mdbreader_dump.mjs MODULE_DIR FILE TABLE      -> {"columns": [...], "rows": [[...], ...]}
// Dates become "YYYY-MM-DDTHH:MM:SS" (rounded to the second), binary data lower-case hex,
// GUIDs "{UPPER-CASE}", 64-bit integers decimal text.
import fs from "fs";
import path from "path";
import { pathToFileURL } from "url";

const [moduleDir, file, table] = process.argv.slice(2);
const entry = path.join(moduleDir, "mdb-reader", "lib", "node", "index.js");
const { default: MDBReader } = await import(pathToFileURL(entry).href);
const reader = new MDBReader(fs.readFileSync(file));

function pad(n, width) {
    return String(n).padStart(width, "0");
}

function normalize(value, type) {
    if (value === null || value === undefined) return null;
    if (type === "complex") return null; // compared elsewhere: mdb-reader resolves the values
    if (value instanceof Date) {
        const d = new Date(Math.round(value.getTime() / 1000) * 1000);
        return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}` +
            `T${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:${pad(d.getUTCSeconds(), 2)}`;
    }
    if (Buffer.isBuffer(value)) return value.toString("hex");
    if (typeof value === "bigint") return value.toString();
    if (type === "repid") return "{" + value.toUpperCase() + "}";
    return value;
}

if (table === undefined) {
    process.stdout.write(JSON.stringify({ tables: reader.getTableNames() }));
} else {
    const t = reader.getTable(table);
    const columns = t.getColumns();
    const rows = t.getData().map((row) => columns.map((c) => normalize(row[c.name], c.type)));
    process.stdout.write(JSON.stringify({
        columns: columns.map((c) => ({ name: c.name, type: c.type })),
        rowCount: t.rowCount,
        rows,
    }));
}
