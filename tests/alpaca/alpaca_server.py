#!/usr/bin/env python3
"""A small ASCOM Alpaca server for the tests, on loopback only.

It speaks the published REST API (/api/v1/{camera,focuser}/N/..., /management/...) and answers
discovery datagrams. Devices:
  camera 0    a monochrome camera, 480 x 360, rendering the mask's pattern from the focuser's
              position through the simulated optics (a helper process of ours, with backlash)
  camera 1    the same as a colour camera: rank 3, three planes
  focuser 0   an absolute focuser, 0 to 100000, moving at a finite speed
  focuser 1   a relative focuser (to be refused)
Tests change the optics and inject faults with PUT /sparvel/settings (form fields) and read
the truth with GET /sparvel/state.

  alpaca_server.py OPTICS_HELPER PORT_FILE [DISCOVERY_PORT]
binds a free port on 127.0.0.1 and writes it to PORT_FILE once it answers.
"""
import json
import os
import socket
import struct
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

WIDTH, HEIGHT = 480, 360
FIELD_WIDTH, FIELD_HEIGHT = 1504, 1004  # a star field's sensor, as the INDI test camera's


def frame_size(settings):
    return (FIELD_WIDTH, FIELD_HEIGHT) if settings["stars"] > 0 else (WIDTH, HEIGHT)
PIXEL_MICRONS = 3.76
MAX_STEP = 100000

# Alpaca's error numbers.
NOT_IMPLEMENTED = 0x400
INVALID_VALUE = 0x401
VALUE_NOT_SET = 0x402
NOT_CONNECTED = 0x407
INVALID_OPERATION = 0x40B
DRIVER_ERROR = 0x500

# ImageArrayElementTypes: name, struct code.
ELEMENTS = {1: "h", 2: "i", 3: "d", 4: "f", 5: "Q", 6: "B", 7: "q", 8: "H", 9: "I"}


class AlpacaError(Exception):
    def __init__(self, number, message):
        super().__init__(message)
        self.number = number
        self.message = message


class ImageArray:
    """The JSON form of an image: the array and its rank at the top of the reply."""

    def __init__(self, rank, columns):
        self.rank = rank
        self.columns = columns


class Optics:
    """The helper process: the same simulated telescope the INDI test camera uses."""

    def __init__(self, helper):
        self.process = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lock = threading.Lock()

    def send(self, line):
        self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def configure(self, s):
        with self.lock:
            self.send(f"set {s['best']} {s['slope']} {s['backlash']} {s['noise']} "
                      f"{s['jitter']} {s['seed']} {s['stars']} {s['tilt_x']} {s['tilt_y']}")

    def focuser_at(self, position):
        with self.lock:
            self.send(f"at {position}")

    def render(self, width, height):
        with self.lock:
            self.send(f"render {width} {height}")
            data = self.process.stdout.read(width * height * 2)
        return list(struct.unpack(f"<{width * height}H", data))

    def truth(self):
        with self.lock:
            self.send("truth")
            error, optical = self.process.stdout.readline().split()
        return float(error), float(optical)


class State:
    def __init__(self, optics):
        self.lock = threading.RLock()
        self.optics = optics
        self.settings = {
            "best": 50000.0, "slope": 0.002, "backlash": 0.0, "noise": 8.0, "jitter": 0.02,
            "seed": 1,
            "stars": 0,             # above 0: a star field, tilted by tilt_x, tilt_y (px/1000 px)
            "tilt_x": 0.0,
            "tilt_y": 0.0,
            "speed": 20000.0,       # focuser steps a second
            "maxincrement": MAX_STEP,
            "imagebytes": 1,        # 0: only the JSON image array, as older servers
            "element": 2,           # transmission element type of ImageBytes
            "no_star": 0,
            "readout_error": 0,     # imagearray answers with a driver error
            "header": "",           # wide, tall, truncated, element, datastart, rank
            "stall": 0,             # the focuser never arrives
        }
        self.connected = {("camera", 0): False, ("camera", 1): False,
                          ("focuser", 0): False, ("focuser", 1): False}
        self.position = 50000.0
        self.move_from = self.move_to = 50000.0
        self.move_start = 0.0
        self.moving = False
        self.exposure = None        # (start, duration, image) once started
        self.exposures = 0
        self.exposed_while_moving = 0
        self.halts = 0
        self.moves = []
        optics.configure(self.settings)
        optics.focuser_at(self.position)

    # The focuser moves at its speed; the optics learn each position it reaches.
    def update_focuser(self):
        if not self.moving:
            return
        if self.settings["stall"]:
            return
        distance = self.move_to - self.move_from
        travelled = (time.monotonic() - self.move_start) * self.settings["speed"]
        if travelled >= abs(distance):
            self.position = self.move_to
            self.moving = False
        else:
            self.position = self.move_from + travelled * (1 if distance > 0 else -1)
        self.optics.focuser_at(round(self.position))

    def halt(self):
        self.update_focuser()
        self.moving = False
        self.position = round(self.position)
        self.optics.focuser_at(self.position)
        self.halts += 1


def frame_image(state, colour):
    """The frame as a list of columns ([x][y]), or of [x][y][plane] for colour."""
    width, height = frame_size(state.settings)
    if state.settings["no_star"]:
        pixels = [1000 + (i * 7919) % 17 for i in range(width * height)]
    else:
        pixels = state.optics.render(width, height)
    columns = [pixels[x::width] for x in range(width)]
    if colour:
        # A white star: the same light in each plane, scaled as a colour sensor might.
        return [[[v, v, v] for v in column] for column in columns]
    return columns


def image_bytes(image, rank, element, header_fault, client_tx, server_tx):
    width = len(image)
    height = len(image[0])
    planes = 3 if rank == 3 else 0
    flat = []
    for column in image:
        for cell in column:
            if rank == 3:
                flat.extend(cell)
            else:
                flat.append(cell)
    code = ELEMENTS.get(element, "i")
    if code in "fd":
        flat = [float(v) for v in flat]
    elif code == "h":
        flat = [min(v, 32767) for v in flat]  # a camera of 15 bits
    elif code == "B":
        flat = [v >> 8 for v in flat]  # an 8-bit camera
    data = struct.pack(f"<{len(flat)}{code}", *flat)
    dims = [width, height, planes]
    data_start = 44
    if header_fault == "wide":
        dims[0] = WIDTH * 4
    elif header_fault == "tall":
        dims[1] = 2 ** 31 - 1
    elif header_fault == "element":
        element = 99
    elif header_fault == "datastart":
        data_start = 10 ** 9
    elif header_fault == "rank":
        rank = 7
    header = struct.pack("<11i", 1, 0, client_tx, server_tx, data_start, element,
                         99 if header_fault == "element" else element, rank, *dims)
    body = header + data
    if header_fault == "truncated":
        body = body[: len(body) // 2]
    return body


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SparvelAlpacaTest/1"
    transactions = 0

    def log_message(self, *args):
        pass

    def parameters(self):
        query = dict((k.lower(), v) for k, v in parse_qsl(urlsplit(self.path).query))
        if self.command == "PUT":
            length = int(self.headers.get("Content-Length") or 0)
            form = self.rfile.read(length).decode()
            query.update(dict(parse_qsl(form)))  # form fields keep their case
        return query

    def send(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def answer(self, value=None, error=0, message="", client_tx=0):
        Handler.transactions += 1
        reply = {"ClientTransactionID": client_tx, "ServerTransactionID": Handler.transactions,
                 "ErrorNumber": error, "ErrorMessage": message}
        if value is not None:
            reply["Value"] = value
        self.send(200, json.dumps(reply).encode())

    def do_GET(self):
        self.route()

    def do_PUT(self):
        self.route()

    def route(self):
        state = self.server.state
        parts = urlsplit(self.path).path.strip("/").split("/")
        params = self.parameters()
        tx = int(params.get("clienttransactionid", params.get("ClientTransactionID", 0)) or 0)
        if "clientid" not in params and "ClientID" not in params:
            return self.send(400, b"ClientID is missing", "text/plain")
        try:
            if parts[:2] == ["management", "apiversions"]:
                return self.answer([1], client_tx=tx)
            if parts[:2] == ["management", "v1"] and parts[2:] == ["description"]:
                return self.answer({"ServerName": "Sparvel Alpaca test server",
                                    "Manufacturer": "Sparvel tests", "ManufacturerVersion": "1",
                                    "Location": "loopback"}, client_tx=tx)
            if parts[:2] == ["management", "v1"] and parts[2:] == ["configureddevices"]:
                return self.answer([
                    {"DeviceName": "Sparvel Test Camera", "DeviceType": "Camera",
                     "DeviceNumber": 0, "UniqueID": "sparvel-camera-0"},
                    {"DeviceName": "Sparvel Test Colour Camera", "DeviceType": "Camera",
                     "DeviceNumber": 1, "UniqueID": "sparvel-camera-1"},
                    {"DeviceName": "Sparvel Test Focuser", "DeviceType": "Focuser",
                     "DeviceNumber": 0, "UniqueID": "sparvel-focuser-0"},
                    {"DeviceName": "Sparvel Relative Focuser", "DeviceType": "Focuser",
                     "DeviceNumber": 1, "UniqueID": "sparvel-focuser-1"}], client_tx=tx)
            if parts[0] == "sparvel":
                return self.control(state, parts[1:], params)
            if len(parts) == 5 and parts[:2] == ["api", "v1"] and parts[3].isdigit():
                key = (parts[2], int(parts[3]))
                if key not in state.connected:
                    return self.send(400, f"{parts[2]} {parts[3]} is not configured on this "
                                          f"server".encode(), "text/plain")
                with state.lock:
                    value = self.device(state, key, parts[4].lower(), params)
                if isinstance(value, bytes):
                    return self.send(200, value, "application/imagebytes")
                if isinstance(value, ImageArray):
                    return self.send(200, json.dumps({
                        "Type": 2, "Rank": value.rank, "Value": value.columns,
                        "ClientTransactionID": tx, "ServerTransactionID": 0,
                        "ErrorNumber": 0, "ErrorMessage": ""}).encode())
                return self.answer(value, client_tx=tx)
            return self.send(404, b"no such path", "text/plain")
        except AlpacaError as error:
            return self.answer(error=error.number, message=error.message, client_tx=tx)

    def control(self, state, parts, params):
        with state.lock:
            if parts == ["settings"] and self.command == "PUT":
                for name, text in params.items():
                    if name in state.settings and name not in ("clientid", "clienttransactionid"):
                        kind = type(state.settings[name])
                        state.settings[name] = kind(text)
                state.optics.configure(state.settings)
                if "clear_moves" in params:
                    state.moves = []
                if "position" in params:
                    state.position = state.move_to = float(params["position"])
                    state.moving = False
                    state.optics.focuser_at(round(state.position))
                return self.answer()
            if parts == ["state"]:
                state.update_focuser()
                error, optical = state.optics.truth()
                exposing = state.exposure is not None and \
                    time.monotonic() < state.exposure[0] + state.exposure[1]
                return self.answer({"focus_error": error, "optical_position": optical,
                                    "exposing": exposing,
                                    "position": state.position, "moving": state.moving,
                                    "exposures": state.exposures,
                                    "exposed_while_moving": state.exposed_while_moving,
                                    "halts": state.halts, "moves": state.moves})
        return self.send(404, b"no such control", "text/plain")

    def device(self, state, key, method, params):
        kind, number = key
        if method == "connected":
            if self.command == "PUT":
                state.connected[key] = params.get("Connected", "").lower() == "true"
                return None
            return state.connected[key]
        if method in ("name", "description"):
            return f"Sparvel test {kind} {number}"
        if method == "interfaceversion":
            return 3
        if not state.connected[key]:
            raise AlpacaError(NOT_CONNECTED, f"{kind} {number} is not connected")
        if kind == "focuser":
            return self.focuser(state, number, method, params)
        return self.camera(state, number, method, params)

    def focuser(self, state, number, method, params):
        state.update_focuser()
        if method == "absolute":
            return number == 0
        if method == "maxstep":
            return MAX_STEP
        if method == "maxincrement":
            return int(state.settings["maxincrement"])
        if method == "position":
            if number != 0:
                raise AlpacaError(NOT_IMPLEMENTED, "a relative focuser has no position")
            return round(state.position)
        if method == "ismoving":
            return state.moving
        if method == "halt" and self.command == "PUT":
            state.halt()
            return None
        if method == "move" and self.command == "PUT":
            target = int(params.get("Position", "x"))
            if number == 0 and not 0 <= target <= MAX_STEP:
                raise AlpacaError(INVALID_VALUE, f"position {target} is outside 0 to {MAX_STEP}")
            if number == 0 and abs(target - state.position) > state.settings["maxincrement"]:
                raise AlpacaError(INVALID_VALUE, f"a move of {target - state.position} steps is "
                                                 f"more than maxincrement")
            state.moves.append(target)
            state.move_from, state.move_to = state.position, float(target)
            state.move_start = time.monotonic()
            state.moving = True
            return None
        raise AlpacaError(NOT_IMPLEMENTED, f"focuser {method} is not implemented")

    def camera(self, state, number, method, params):
        colour = number == 1
        state.update_focuser()
        width, height = frame_size(state.settings)
        simple = {"cameraxsize": width, "cameraysize": height, "numx": width, "numy": height,
                  "startx": 0, "starty": 0, "binx": 1, "biny": 1, "pixelsizex": PIXEL_MICRONS,
                  "pixelsizey": PIXEL_MICRONS, "sensortype": 1 if colour else 0,
                  "maxadu": 65535}
        if method in simple and self.command == "GET":
            return simple[method]
        if method == "startexposure" and self.command == "PUT":
            duration = float(params.get("Duration", "-1"))
            if duration < 0:
                raise AlpacaError(INVALID_VALUE, "Duration must be positive")
            if state.moving:
                state.exposed_while_moving += 1
            state.exposures += 1
            # The light of the whole exposure comes from where the focuser is at its start.
            state.exposure = (time.monotonic(), duration, frame_image(state, colour))
            return None
        if method in ("abortexposure", "stopexposure") and self.command == "PUT":
            state.exposure = None
            return None
        if method == "imageready":
            return state.exposure is not None and \
                time.monotonic() >= state.exposure[0] + state.exposure[1]
        if method == "camerastate":
            if state.exposure is None:
                return 0
            return 0 if time.monotonic() >= state.exposure[0] + state.exposure[1] else 2
        if method == "imagearray":
            return self.image(state, colour)
        raise AlpacaError(NOT_IMPLEMENTED, f"camera {method} is not implemented")

    def image(self, state, colour):
        if state.exposure is None or time.monotonic() < state.exposure[0] + state.exposure[1]:
            raise AlpacaError(INVALID_OPERATION, "no image is ready")
        if state.settings["readout_error"]:
            raise AlpacaError(DRIVER_ERROR, "Sparvel test camera: the sensor read-out failed")
        image = state.exposure[2]
        rank = 3 if colour else 2
        accept = self.headers.get("Accept", "")
        if state.settings["imagebytes"] and "application/imagebytes" in accept:
            Handler.transactions += 1
            return image_bytes(image, rank, int(state.settings["element"]),
                               state.settings["header"], 0, Handler.transactions)
        return ImageArray(rank, image)


def answer_discovery(sock, alpaca_port):
    while True:
        data, sender = sock.recvfrom(1024)
        if data.startswith(b"alpacadiscovery1"):
            sock.sendto(json.dumps({"AlpacaPort": alpaca_port}).encode(), sender)


def main():
    helper, port_file = sys.argv[1], sys.argv[2]
    discovery_port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(Optics(helper))
    port = server.server_address[1]
    if discovery_port:
        # Bound before the port is published: a discovery port taken makes the server exit
        # and the test try another.
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", discovery_port))
        threading.Thread(target=answer_discovery, args=(sock, port), daemon=True).start()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
