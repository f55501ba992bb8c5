# The game-feel layer of the shipped content, applied over what gen.py and scene.py write: the ball's
# colours, sounds and signs, level-ball labels that face the camera, blob shadows, rounder pads, a
# readable finish sign, a slider track no wider than the road, world-sized floating-text offsets, a
# layout that fits every screen, and the scene's feel objects (interface sounds, music, coins, fade,
# pause sign). Kept apart so the rules' content can be read without it. Run through gen.py.
import glob, json, os
from fmt import write

# Colour of 2, 4, 8, ... 2048: a colour-blind-friendly set whose neighbours differ in hue and lightness.
PALETTE = ["#F0E442", "#0072B2", "#E69F00", "#56B4E9", "#D55E00", "#009E73", "#CC79A7", "#332288",
           "#DDCC77", "#882255", "#44AA99"]


def _edit(root, rel, fn):
    p = os.path.join(root, rel)
    with open(p) as f:
        d = json.load(f)
    fn(d)
    write(p, d)


def _walk(objs):
    for o in objs:
        yield o
        yield from _walk(o.get('children', []))


def _shadow(y, size):
    return {"name": "Shadow", "position": [0.0, y, 0.0], "rotation": [90.0, 0.0, 0.0], "scale": [size, size, 1.0],
            "components": [{"type": "MeshRenderer", "mesh": "builtin:quad", "materials": ["materials/shadow.json"]}]}


def materials(root):
    for i, c in enumerate(PALETTE):
        write(os.path.join(root, "materials/numberball_%d.json" % 2 ** (i + 1)), {"shader": "lit", "color": c})
    write(os.path.join(root, "materials/ready_ring.json"),
          {"shader": "unlit", "color": "#FFFFFFCC", "texture": "sprites/ring.png", "transparent": True})


def ball(b):
    b['components'].append({
        "type": "BallFeel", "body": "mesh", "label": "number", "mergeBurst": "mergeBurst", "readyRing": "readyRing",
        "palette": PALETTE, "flashColor": "#FFFFFF", "readyColor": "#FFFFFFCC", "refusedColor": "#FF4433E6",
        "mergeClip": "sounds/merge.wav", "knockClip": "sounds/knock.wav", "hitClip": "sounds/obstacle_hit.wav",
        "refusedClip": "sounds/button.wav", "burstCount": 28, "shakeAmplitude": 0.22, "shakeDuration": 0.28})
    b['children'].insert(2, {
        "id": "readyRing", "name": "ReadyRing", "active": False, "position": [0.0, -0.45, 0.0],
        "rotation": [90.0, 0.0, 0.0], "scale": [2.3, 2.3, 1.0],
        "components": [{"type": "MeshRenderer", "mesh": "builtin:quad", "materials": ["materials/ready_ring.json"]}]})
    b['children'].insert(3, {"id": "mergeBurst", "name": "MergeBurst", "components": [{
        "type": "ParticleSystem", "duration": 0.5, "loop": False, "playOnAwake": False,
        "startLifetime": {"min": 0.45, "max": 0.8}, "startSpeed": {"min": 5, "max": 9},
        "startSize": {"min": 0.22, "max": 0.42}, "startRotation": {"min": 0, "max": 360},
        "angularVelocity": {"min": -180, "max": 180}, "startColor": {"min": "#FFFFFF", "max": "#FFFFFF"},
        "gravityModifier": 0.4, "drag": 2.5, "maxParticles": 96, "rateOverTime": 0, "shape": "Sphere",
        "radius": 0.7, "angle": 30, "useColorOverLifetime": True,
        "colorOverLifetime": {"colorKeys": [{"color": "#FFFFFF", "time": 0}, {"color": "#FFFFFF", "time": 1}],
                              "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 1, "time": 0.5},
                                            {"alpha": 0, "time": 1}]},
        "material": "materials/sparkle.json"}]})
    for c in b['children']:
        if c['name'] == 'Shadow':  # clear of the centre dot's top, which it fought for depth
            c['position'] = [0.0, -0.47, 0.0]


def numberball(d):
    for c in d['children']:
        if c['name'] == 'LabelOut':
            c['components'].append({"type": "LabelFacesCamera", "radius": 0.52, "lift": 0.04, "nearDistance": 12,
                                    "farDistance": 40, "maxScale": 1.25})
        if c['name'] == 'LabelIn':
            c['active'] = False  # the label that faces the camera serves every side
        for comp in c.get('components', []):
            if comp['type'] == 'Outline':
                comp['effectColor'] = "#000000B0"
                comp['effectDistance'] = [1.5, -1.5]
    d['children'].append(_shadow(-0.47, 1.5))


def obstacle(d):
    d['children'].append(_shadow(-0.68, 1.7))


def slider_track(d):
    for c in d['children']:
        if c['name'] == 'Plate': c['scale'] = [8.0, 0.7, 2.2]
        if c['name'] == 'Rail': c['scale'] = [7.6, 0.04, 0.35]
        if c['name'] == 'EndL': c['position'] = [-3.8, 0.08, 0.0]
        if c['name'] == 'EndR': c['position'] = [3.8, 0.08, 0.0]


def round_pads(d):
    for c in d['children']:
        if c['name'] in ('PadRim', 'Pad', 'PadTop', 'Dot'):
            c['components'][0]['mesh'] = "builtin:disc"


def finish(d):
    for c in d['children']:
        if c['name'] == 'Title':
            c['components'][0]['characterSize'] = 0.95
            c['components'][1]['effectColor'] = "#5A3A00C0"
            c['components'][1]['effectDistance'] = [1.6, -1.6]
        if c['name'] == 'Banner':
            c['scale'] = [8.2, 1.25, 0.3]


def styles(d):
    for s in d['scriptableText']:
        if s.get('onScreen'): continue
        # World anchors: the offset and the scatter are world units (a ball is one unit across).
        s['offset'] = [round(v / 100, 3) for v in s['offset']]
        s['min'] = [round(v / 100, 3) for v in s['min']]
        s['max'] = [round(v / 100, 3) for v in s['max']]


def scene(d):
    objs = d['objects']
    sm = next(o for o in _walk(objs) if o.get('id') == 'soundManager')
    sm['components'].append({"type": "InterfaceSounds", "tapClip": "sounds/tap.wav", "clickClip": "sounds/button.wav",
                             "tapVolume": 0.8})
    i = objs.index(sm)
    music = {"name": "Music", "components": [
        {"type": "AudioSource", "clip": "sounds/music.wav", "volume": 0.12, "playOnAwake": True, "loop": True,
         "mute": True},
        {"type": "MusicLoop", "volume": 0.12}]}
    coins = {"name": "FinishCoins", "components": [{
        "type": "FinishCoins", "camera": "mainCamera", "counter": "coinIcon", "counterLabel": "coinText",
        "coins": ["flyCoin%d" % k for k in range(8)], "coinsPerDoubling": 5, "flightTime": 0.75, "stagger": 0.09}]}
    objs[i + 1:i + 1] = [music, coins]
    for o in _walk(objs):
        if o.get('name') == 'CoinIcon': o['id'] = 'coinIcon'
        for c in o.get('components', []):
            if c['type'] == 'Canvas' and c.get('scaleMode') == 'ScaleWithScreenSize':
                c['screenMatchMode'] = 'Expand'
            if c['type'] != 'RectTransform': continue
            # The top bar leaves room for the coins on the narrowest screens.
            if o.get('name') == 'LevelBar': c['sizeDelta'] = [170, 40]
            if o.get('name') == 'Coins': c['sizeDelta'] = [92, 36]
            if o.get('name') == 'CoinText':
                c['sizeDelta'] = [54, 36]
                c['anchoredPosition'] = [-38, 0]
    stretch = {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0],
               "anchoredPosition": [0, 0]}
    fly = [{"id": "flyCoin%d" % k, "name": "FlyCoin%d" % k, "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0.5], "sizeDelta": [30, 30],
         "anchoredPosition": [0, 0]},
        {"type": "Image", "color": "#FFFFFF", "raycastTarget": False, "sprite": "sprites/coin.png"}]} for k in range(8)]
    paused = {"id": "pausedOverlay", "name": "Paused", "active": False, "components": [
        dict(stretch), {"type": "Image", "color": "#2A1F4DA0", "raycastTarget": False}], "children": [
        {"name": "PausedText", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
             "sizeDelta": [360, 80], "anchoredPosition": [0, 30]},
            {"type": "Text", "text": "PAUSED", "font": "system:DejaVuSans-Bold", "fontSize": 56, "color": "#FFFFFF",
             "alignment": "MiddleCenter", "raycastTarget": False},
            {"type": "Outline", "effectColor": "#2A1F4DCC", "effectDistance": [3, -3]}]},
        {"name": "PausedHint", "components": [
            {"type": "RectTransform", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5],
             "sizeDelta": [360, 40], "anchoredPosition": [0, -30]},
            {"type": "Text", "text": "Come back to play on", "font": "system:DejaVuSans-Bold", "fontSize": 22,
             "color": "#FFFFFF", "alignment": "MiddleCenter", "raycastTarget": False}]}]}
    objs.append({"name": "FeelCanvas", "components": [
        {"type": "Canvas", "scaleMode": "ScaleWithScreenSize", "referenceResolution": [390, 844],
         "matchWidthOrHeight": 0.5, "sortOrder": 10, "screenMatchMode": "Expand"},
        {"type": "PauseOverlay", "overlay": "pausedOverlay"}], "children": [
        {"name": "FlyingCoins", "components": [dict(stretch)], "children": fly},
        {"name": "LevelFade", "components": [
            dict(stretch), {"type": "Image", "color": "#2A1F4D00", "raycastTarget": False},
            {"type": "LevelFade", "fadeOutStart": 4.55, "fadeOutTime": 0.45, "fadeInTime": 0.45, "maxAlpha": 1.0}]},
        paused]})


def apply(root):
    materials(root)
    _edit(root, "templates/ball.json", ball)
    _edit(root, "templates/numberball.json", numberball)
    _edit(root, "templates/obstacle.json", obstacle)
    _edit(root, "templates/slider_track.json", slider_track)
    _edit(root, "templates/pad.json", round_pads)
    _edit(root, "templates/centre.json", round_pads)
    _edit(root, "templates/finish.json", finish)
    for p in sorted(glob.glob(os.path.join(root, "styles/floating_*.json"))):
        _edit(root, os.path.relpath(p, root), styles)
    _edit(root, "scenes/main.json", scene)
