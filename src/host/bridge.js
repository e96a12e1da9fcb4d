// Host side of the meter page, added by the host as a user script at document start.
// The page itself knows nothing of it.
(function () {
    "use strict";
    var channel = window.webkit.messageHandlers.sorvane;

    // The page's timers tick no faster than the platform's timer resolution, like the host's
    // own: a 1 ms interval would otherwise draw frames three times as often as any reach the
    // screen.
    var timerResolutionMs = 15.625;
    ["setInterval", "setTimeout"].forEach(function (name) {
        var schedule = window[name];
        window[name] = function (handler, delay) {
            var args = Array.prototype.slice.call(arguments);
            args[1] = Math.max(Number(delay) || 0, timerResolutionMs);
            return schedule.apply(window, args);
        };
    });
    var post = function (message) { channel.postMessage(message); };

    // The inputs the page writes for the host. Their writes are posted as they happen so the
    // host's mirror never answers with a stale value.
    var written = { autogain: true, volumelevel: true, scrolldelta: true };
    var valueProperty = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
    var setValue = valueProperty.set;
    var getValue = valueProperty.get;
    var hostWriting = false;
    Object.defineProperty(HTMLInputElement.prototype, "value", {
        configurable: true,
        enumerable: valueProperty.enumerable,
        get: function () { return getValue.call(this); },
        set: function (v) {
            setValue.call(this, v);
            if (!hostWriting && written[this.id] === true) {
                post({ kind: "write", id: this.id, value: getValue.call(this) });
            }
        }
    });

    // The window is see-through where the page shows its key color: the page background is
    // kept clear, and canvas fills and strokes in the key color erase instead of painting.
    var keyColor = "#00b140";
    var canvasProto = CanvasRenderingContext2D.prototype;
    function keyed(style) { return typeof style === "string" && style.toLowerCase() === keyColor; }
    function eraseInKeyColor(name, styleOf) {
        var draw = canvasProto[name];
        canvasProto[name] = function () {
            if (!keyed(styleOf(this))) {
                return draw.apply(this, arguments);
            }
            var mode = this.globalCompositeOperation;
            this.globalCompositeOperation = "destination-out";
            try {
                return draw.apply(this, arguments);
            } finally {
                this.globalCompositeOperation = mode;
            }
        };
    }
    ["fill", "fillRect", "fillText"].forEach(function (name) {
        eraseInKeyColor(name, function (context) { return context.fillStyle; });
    });
    ["stroke", "strokeRect", "strokeText"].forEach(function (name) {
        eraseInKeyColor(name, function (context) { return context.strokeStyle; });
    });

    function snapshot() {
        var values = {};
        var inputs = document.getElementsByTagName("input");
        for (var i = 0; i < inputs.length; i++) {
            if (inputs[i].id) {
                values[inputs[i].id] = getValue.call(inputs[i]);
            }
        }
        return values;
    }

    // One batch of host operations, in order. A click runs its handler before the next
    // operation, as a direct call would.
    function run(operations) {
        for (var i = 0; i < operations.length; i++) {
            var op = operations[i];
            try {
                if (op[0] === "body") {
                    document.body.style.backgroundColor = op[1];
                    keyColor = String(op[1]).toLowerCase();
                    continue;
                }
                var element = document.getElementById(op[1]);
                if (element === null) {
                    continue;
                }
                if (op[0] === "value") {
                    hostWriting = true;
                    try { element.value = op[2]; } finally { hostWriting = false; }
                    if (op[1] === "maskcolor") {
                        keyColor = String(op[2]).toLowerCase();
                    }
                } else if (op[0] === "click") {
                    element.click();
                } else if (op[0] === "style") {
                    element.style[op[2]] = op[3];
                }
            } catch (e) {
                // A failing handler ends only its own operation, like a failing call would.
            }
        }
        var result = {};
        for (var id in written) {
            var input = document.getElementById(id);
            if (input !== null) {
                result[id] = getValue.call(input);
            }
        }
        return result;
    }

    Object.defineProperty(window, "__sorvaneHost", { value: { run: run } });

    function forward(kind, event) {
        var target = event.target;
        post({
            kind: kind,
            id: (target && target.id) ? String(target.id) : "",
            x: event.clientX || 0,
            y: event.clientY || 0,
            ctrl: !!event.ctrlKey
        });
    }

    ["dblclick", "focusout", "mousedown", "mousemove", "mouseout", "mouseup"].forEach(function (kind) {
        document.addEventListener(kind, function (event) { forward(kind, event); });
    });
    ["contextmenu", "dragstart"].forEach(function (kind) {
        document.addEventListener(kind, function (event) {
            event.preventDefault();
            forward(kind, event);
        });
    });
    // The meter window losing focus is a focus-out of the document too.
    window.addEventListener("blur", function () {
        post({ kind: "focusout", id: "", x: 0, y: 0, ctrl: false });
    });

    window.addEventListener("load", function () {
        // Registered after the page's own wheel listener, so the host hears of a notch only
        // once the page has written its effect (volumelevel or scrolldelta).
        window.addEventListener("wheel", function (event) { forward("mousewheel", event); });
        var elements = [];
        var named = document.querySelectorAll("[id]");
        for (var i = 0; i < named.length; i++) {
            elements.push(String(named[i].id));
        }
        post({ kind: "ready", inputs: snapshot(), elements: elements });
    });
})();
