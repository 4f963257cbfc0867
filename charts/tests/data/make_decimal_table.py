#!/usr/bin/env python3
"""Writes decimal_table.txt: random decimal operands with the results of
add, subtract, multiply, divide (38 significant digits, half to even) and of
rounding to a scale in four modes, as Python's decimal module computes them.

Run once; the table is committed. Each line is
    <op> <a> <b> <result>          for add, sub, mul, div
    round <a> <scale> <mode> <result>
"""
import decimal
import random

random.seed(20261212)
context = decimal.Context(prec=38, rounding=decimal.ROUND_HALF_EVEN, Emax=999, Emin=-999)
modes = {"plain": decimal.ROUND_HALF_UP, "down": decimal.ROUND_FLOOR,
         "up": decimal.ROUND_CEILING, "bankers": decimal.ROUND_HALF_EVEN}


def operand(exponents=(-30, 20), lengths=(1, 2, 5, 10, 19, 20, 30, 37, 38)):
    digits = random.choice(lengths)
    mantissa = random.randrange(10 ** (digits - 1), 10 ** digits)
    if random.random() < 0.3:
        mantissa = int(str(mantissa)[:max(1, digits // 2)] + "5" + "0" * (digits - digits // 2 - 1))
    exponent = random.randint(*exponents)
    sign = "-" if random.random() < 0.4 else ""
    return decimal.Decimal(f"{sign}{mantissa}E{exponent}")


def text(d):
    return format(d, "E") if d != 0 else "0"


lines = []
for _ in range(400):
    a, b = operand(), operand()
    lines.append(f"add {text(a)} {text(b)} {text(context.add(a, b))}")
    lines.append(f"sub {text(a)} {text(b)} {text(context.subtract(a, b))}")
    lines.append(f"mul {text(a)} {text(b)} {text(context.multiply(a, b))}")
    lines.append(f"div {text(a)} {text(b)} {text(context.divide(a, b))}")
# Operands far apart in size, where the smaller one only decides the rounding.
for _ in range(60):
    a = operand()
    b = decimal.Decimal(random.randrange(1, 10 ** 20)).scaleb(a.adjusted() - random.randint(36, 60))
    if random.random() < 0.5:
        b = -b
    lines.append(f"add {text(a)} {text(b)} {text(context.add(a, b))}")
    lines.append(f"sub {text(a)} {text(b)} {text(context.subtract(a, b))}")
for _ in range(200):
    a = operand(exponents=(-15, 0), lengths=(1, 3, 6, 12, 20))
    scale = random.randint(-5, 12)
    name = random.choice(sorted(modes))
    quantum = decimal.Decimal(1).scaleb(-scale)
    result = a if a.as_tuple().exponent >= -scale else a.quantize(quantum, rounding=modes[name], context=decimal.Context(prec=200))
    lines.append(f"round {text(a)} {scale} {name} {text(result)}")

with open("decimal_table.txt", "w") as out:
    out.write("\n".join(lines) + "\n")
