// Arc length dimensions. The library reads them but leaves them out of its
// typed database; each is drawn by its own block (*D…, holding its text),
// as any dimension is, so each is added to the block that owns it as the
// dimension entity the DXF writer knows.

const kArcDimensionType = 526;  // the library's fixed type number for ARC_DIMENSION

// Handles as the database spells them: upper-case hexadecimal.
const hex = (value) => (typeof value === 'number' || typeof value === 'bigint' ? value.toString(16).toUpperCase() : '');

function refHandle(lib, ref) {
  const id = ref ? lib.dwg_ref_get_id(ref) : '';
  return typeof id === 'string' ? id : '';
}

// An entity of model or paper space may name its space by a mode instead of
// its owner's handle (drawings before R2004 do so).
function spaceOf(records, mode) {
  const name = mode === 2 ? /^\*model_space$/i : mode === 1 ? /^\*paper_space$/i : null;
  return name ? records.find((r) => name.test(r.name || '')) : undefined;
}

export function addArcDimensions(lib, data, database) {
  const records = database.tables && database.tables.BLOCK_RECORD && database.tables.BLOCK_RECORD.entries;
  if (!Array.isArray(records)) return;
  const recordByHandle = new Map(records.map((r) => [r.handle, r]));
  const layers = database.tables.LAYER && Array.isArray(database.tables.LAYER.entries) ? database.tables.LAYER.entries : [];
  const layerNames = new Map(layers.map((l) => [l.handle, l.name]));
  const count = lib.dwg_get_num_objects(data);
  for (let i = 0; i < count; ++i) {
    const object = lib.dwg_get_object(data, i);
    if (!object || lib.dwg_object_get_fixedtype(object) !== kArcDimensionType) continue;
    const entity = lib.dwg_object_to_entity(object);
    const tio = lib.dwg_object_to_entity_tio(object);
    if (!entity || !tio) continue;
    const owner = recordByHandle.get(hex((lib.dwg_object_entity_get_ownerhandle_object(entity) || {}).absolute_ref)) ||
      spaceOf(records, lib.dwg_object_entity_get_entmode(entity));
    const block = recordByHandle.get(refHandle(lib, lib.dwg_dynapi_entity_data(tio, 'block')));
    if (!owner || !block) continue;
    const text = lib.dwg_dynapi_entity_data(tio, 'user_text');
    const measurement = lib.dwg_dynapi_entity_data(tio, 'act_measurement');
    if (!Array.isArray(owner.entities)) owner.entities = [];
    owner.entities.push({
      type: 'DIMENSION',
      layer: layerNames.get(hex(((lib.dwg_object_entity_get_layer_object_ref(entity) || {}).handleref || {}).value)) || '0',
      name: block.name,
      definitionPoint: lib.dwg_dynapi_entity_data(tio, 'def_pt'),
      textPoint: lib.dwg_dynapi_entity_data(tio, 'text_midpt'),
      measurement: typeof measurement === 'number' ? measurement : undefined,
      text: typeof text === 'string' ? text : '',
    });
  }
}
