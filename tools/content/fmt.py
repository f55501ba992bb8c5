import json
def _inline(v):
    return json.dumps(v, separators=(', ', ': '))
def _simple(v):
    if isinstance(v, (int, float, str, bool)) or v is None: return True
    if isinstance(v, list): return all(isinstance(x,(int,float,str,bool)) for x in v) and len(v) <= 6
    return False
def dumps(v, ind=0, width=124):
    sp = '  '
    if _simple(v): return _inline(v)
    s = _inline(v)
    if len(s) + ind*2 <= width and not (isinstance(v, dict) and any(isinstance(x,(dict,list)) and not _simple(x) for x in v.values()) and len(s) > 70):
        return s
    if isinstance(v, dict):
        items = [sp*(ind+1) + json.dumps(k) + ': ' + dumps(x, ind+1, width) for k, x in v.items()]
        return '{\n' + ',\n'.join(items) + '\n' + sp*ind + '}'
    if isinstance(v, list):
        items = [sp*(ind+1) + dumps(x, ind+1, width) for x in v]
        return '[\n' + ',\n'.join(items) + '\n' + sp*ind + ']'
    return _inline(v)
def write(path, v):
    import os
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f: f.write(dumps(v) + '\n')
