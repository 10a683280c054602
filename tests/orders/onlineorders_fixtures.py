#!/usr/bin/python3
"""Replies of the online orders download and what the job must hold after reading each.

  onlineorders_fixtures.py write DIR
      writes, for each scenario, DIR/<name>.xml (the reply, made with xml.etree.ElementTree from the
      scenario's dict) and DIR/<name>.json (its setup and expected values), and DIR/index.json (the
      names in order).
  onlineorders_fixtures.py check EXPECTED.json DUMP.json [SECTION | -FIELD]...
      compares the dump of the job (written by the test) with the expected values of the sections
      ("expect" by default; "fake_only" holds what only the stand-in job keeps) field by field,
      leaving out each -FIELD; prints each difference and fails when there is one.

A scenario's setup: "customers" already in the job (with notes and password), "offer" packages
[key, code, name], "backgrounds" already in the job [key, code], "answers" of the service by target
(pictures as Base64 PNG), and "error", the text the read must fail with.
"""
import base64
import datetime
import io
import json
import os
import sys
import xml.etree.ElementTree as ET

from PIL import Image


def E(tag, attrs=None, *children, text=None):
    return {'tag': tag, 'attrs': attrs or {}, 'children': list(children), 'text': text}


def build(node):
    element = ET.Element(node['tag'], node['attrs'])
    element.text = node['text']
    for child in node['children']:
        element.append(build(child))
    return element


def ole(year, month, day):
    return float((datetime.date(year, month, day) - datetime.date(1899, 12, 30)).days)


def png(colour):
    out = io.BytesIO()
    Image.new('RGB', (4, 3), colour).save(out, 'PNG')
    return base64.b64encode(out.getvalue()).decode('ascii')


def picture(colour):
    return {'status': 200, 'type': 'image/png', 'base64': png(colour)}


def T(name, text):
    return E(name, text=text)


def reply(*parts):
    return E('vzforders', None, *parts)


CUSTOMERS = {
    'name': 'customers',
    'setup': {'customers': [{'key': 'C5', 'lastname': 'Before', 'notes': 'call first', 'password': 'secret',
                             'email': 'old@example.com'}]},
    'reply': reply(E('customers', None,
        E('customer', {'key': 'C1', 'username': 'ann'},
          T('lastname', 'Old'), T('firstname', 'Ann'), T('phone', '999'), T('mobilephone', '0711'),
          T('lastname', 'Smith'), T('email', 'ann@example.com'),
          E('address', None, T('line', 'High Street 1'), E('line'), T('line', 'Flat 2'), T('line', 'Back door'),
            T('city', 'Bath'), T('state', 'Somerset'), T('postal', 'BA1'), T('country', 'UK'),
            T('countrycode', 'GB'))),
        E('customer', {'key': 'C2'}, T('mobilephone', '0711'), T('contactphone', '0221')),
        E('customer', {'key': 'C3'}, T('phone', '123'), T('mobilephone', '5')),
        E('customer', {'key': 'C4'}, T('phone', '555')),
        E('customer', {'key': 'C5', 'username': 'eve'}, T('lastname', 'After'), T('email', 'new@example.com')),
        E('customer', {'key': 'C6'}, T('mobilephone', '0 '), T('contactphone', '  8')))),
    'expect': {
        'customers': {
            'C1': {'username': 'ann', 'lastname': 'Smith', 'firstname': 'Ann', 'phone': '0711',
                   'email': 'ann@example.com', 'address': 'High Street 1\nFlat 2\nBack door', 'city': 'Bath',
                   'state': 'Somerset', 'postal': 'BA1', 'country': 'UK', 'countrycode': 'GB', 'notes': '',
                   'password': ''},
            'C2': {'phone': '0711/0221'},
            'C3': {'phone': ''},
            'C4': {'phone': '555'},
            'C5': {'username': 'eve', 'lastname': 'After', 'email': 'new@example.com', 'notes': 'call first',
                   'password': 'secret'},
            'C6': {'phone': '  8'},
        },
        'customer_count': 6,
        'order_keys': [],
    },
}

ALL_CHARGES = [('products', ' +12.5abc', 12.5), ('options', 'nan', 0), ('discount', '3', 3), ('deductions', '1,5', 1),
               ('postage', '4.25', 4.25), ('surcharge', '0.5', 0.5), ('tax', '1e999', 0),
               ('tax-included', '2', 2), ('cc-surcharge', '-1', -1)]

ORDERS = {
    'name': 'orders',
    'reply': reply(
        E('customers', None, E('customer', {'key': 'C1'}, T('lastname', 'Smith'), T('firstname', 'Ann'))),
        E('orders', None,
          E('order', {'key': 'O1', 'date': '2024-02-30'},
            E('charges', {'currency': 'EUR', 'discount': '1.5'}, E('charge', {'value': '3', 'type': 'products'}))),
          E('order', {'key': 'O2', 'date': '2024-2-3', 'customer': 'C1', 'language': 'de'},
            E('charges', None, E('charge', {'type': 'postage'}), E('charge', {'type': 'bogus', 'value': '4'})),
            E('payment', {'paid': '1', 'pmt-method': 'card', 'pmt-reference': 'R7', 'pmt-cc-type': 'visa',
                          'pmt-cc-number': '4111', 'pmt-amount': '19.90', 'pmt-currency': 'GBP',
                          'pmt-failure-reason': 'none'}),
            E('delivery', None, T('firstname', 'Bob'), T('lastname', 'Post'),
              E('address', None, T('line', 'Mill Lane'), T('line', 'Unit 4'), T('city', 'York'),
                T('postal', 'YO1'), T('countrycode', 'GB'))),
            T('email', 'o2@example.com'), T('notes', 'leave at door'), T('email', 'second@example.com'),
            E('surcharges', None, E('surcharge', {'code': 'rush', 'amount': '2.5'}), E('surcharge', {'code': 'box'})),
            E('taxes', None, E('tax', {'type': 'VAT', 'tax-rate': '20', 'ex-tax-amount': '10', 'tax-amount': '2'}),
              E('tax', {'type': 'eco'}))),
          E('order', {'key': 'O3', 'date': '2024-05-17T10:00:00', 'customer': 'C1'},
            E('charges', {'discount': '9'}, *[E('charge', {'type': t, 'value': v}) for t, v, _ in ALL_CHARGES]),
            E('delivery', None, T('deliveryoptioncode', 'PICKUP'))),
          E('order', {'key': 'O4', 'customer': 'nobody'},
            E('delivery', None, E('address', None, T('city', 'Leeds')))),
          E('order', {'key': 'O5', 'date': '2024-13-01'},
            E('delivery', None, T('lastname', 'Named'), T('deliveryoptioncode', 'POST'))))),
    'expect': {
        'order_keys': ['O1', 'O2', 'O3', 'O4', 'O5'],
        'stored': ['O1', 'O2', 'O3', 'O4', 'O5'],
        'orders': {
            'O1': {'kind': 1, 'date': 0.0, 'currency': 'EUR',
                   'charges': {'products': 0, 'discount': 1.5, 'postage': 0}},
            'O2': {'kind': 1, 'date': ole(2024, 2, 3), 'customer': 'C1', 'language': 'de',
                   'charges': {'postage': 4, 'products': 0},
                   'payment': {'paid': 1, 'method': 'card', 'reference': 'R7', 'cardType': 'visa',
                               'cardNumber': '4111', 'amount': 19.9, 'currency': 'GBP', 'failure': 'none'},
                   'delivery': {'lastname': 'Post', 'firstname': 'Bob', 'address': 'Mill Lane\nUnit 4',
                                'city': 'York', 'postal': 'YO1', 'countrycode': 'GB', 'state': '', 'option': ''},
                   'notes': 'leave at door',
                   'surcharges': [['rush', 2.5], ['box', 0]],
                   'taxes': [['VAT', 20, 10, 2], ['eco', 0, 0, 0]], 'items': []},
            'O3': {'date': ole(2024, 5, 17),
                   'charges': {name.replace('-', ''): value for name, _, value in ALL_CHARGES},
                   'delivery': {'lastname': 'Smith', 'firstname': 'Ann', 'option': 'PICKUP'}},
            'O4': {'date': 0.0, 'delivery': {'lastname': '', 'firstname': '', 'city': 'Leeds'}},
            'O5': {'date': 0.0, 'delivery': {'lastname': 'Named', 'firstname': '', 'option': 'POST'}},
        },
    },
    'fake_only': {'orders': {'O2': {'email': 'o2@example.com'}}},
}

IMG = lambda seq, image, background=None: E('image', dict({'sequence': seq, 'image': image},
                                                          **({'background': background} if background else {})))

ITEMS = {
    'name': 'items',
    'reply': reply(E('orders', None, E('order', {'key': 'I1'},
        E('item', {'key': 'it1', 'shoot-ticket': 'T9'}, E('images', None, IMG('1', 'lost.jpg', 'absent'))),
        E('item', {'key': 'it2', 'shoot-subject': '', 'shoot-family': 'FAM1', 'shoot-folder': 'F0', 'cost': '2.50',
                   'package': 'PK1', 'package-code': 'PC', 'package-name': 'PN', 'package-qualifier': 'Q',
                   'package-options': '<x>A</x>'}),
        E('item', {'key': 'it3'},
          E('identify', None, E('family', None, T('name', 'Smiths'), T('members', 'Ann, Bob'), T('id', 'F7')),
            E('subject', None, T('lastname', 'Smith'), T('firstname', 'Ann')),
            E('contact', None, T('name', 'Mum'), T('phone', '1'), T('email', 'm@example.com'), T('notes', 'n'))),
          E('identify', None, E('contact', None, T('name', 'Dad')))),
        E('item', {'key': 'it4', 'shoot-folder': 'F1', 'copies': '3'},
          E('identify', None, E('folder', None, T('name', 'Class 1'), T('id', 'C1'), T('folder', 'School'),
                                T('extra', 'x'))),
          E('identify', None, E('subject', None, T('lastname', 'Jones'), T('firstname', 'Sam'), T('id', 'S1'),
                                T('folder', 'Class 2'), T('extra', 'y')))),
        E('item', {'key': 'it5', 'shoot-subject': 'S1', 'copies': '2'},
          E('images', None, IMG('2', 'b.jpg'), IMG('1', 'a.jpg')),
          E('products', None, E('product', {'product': 'P1', 'options': 'gloss', 'template-code': 'T1'}),
            E('product', {'product': 'P2', 'copies': '4', 'digital-dpi': '300'})),
          E('components', None, E('component', {'product': 'K1', 'copies': '0'},
                                  E('images', None, IMG('7', 'k.jpg')))),
          E('texts', None, E('text', {'name': 'a', 'value': 'first'}), E('text', {'name': 'a', 'value': 'second'}),
            E('text', {'name': 'b', 'value': 'B'})))))),
    'expect': {
        'order_keys': ['I1'],
        'orders': {'I1': {'items': [
            {'key': 'it2', 'order': 'I1', 'targetType': 4, 'targetKey': 'FAM1', 'copies': 1, 'cost': 2.5,
             'package': 'PK1', 'packageCode': 'PC', 'packageName': 'PN', 'qualifier': 'Q', 'options': '<x>A</x>',
             'identify': None, 'components': [], 'texts': {}},
            {'key': 'it3', 'targetType': -1, 'targetKey': '', 'copies': 1,
             'contact': {'name': 'Dad', 'phone': '', 'email': '', 'notes': ''},
             'identify': {'type': 4, 'name': 'Smiths', 'members': 'Ann, Bob', 'id': 'F7', 'folder': '', 'extra': ''}},
            {'key': 'it4', 'targetType': 1, 'targetKey': 'F1', 'copies': 3,
             'identify': {'type': 2, 'lastname': 'Jones', 'firstname': 'Sam', 'id': 'S1', 'folder': 'Class 2',
                          'extra': 'y'}},
            {'key': 'it5', 'targetType': 0, 'targetKey': 'S1', 'copies': 2,
             'components': [
                 {'product': 'K1', 'options': '', 'template': '', 'copies': 0, 'dpi': 0, 'images': [[7, 'k.jpg', '']]},
                 {'product': 'P1', 'options': 'gloss', 'template': 'T1', 'copies': 1, 'dpi': 0,
                  'images': [[2, 'b.jpg', ''], [1, 'a.jpg', '']]},
                 {'product': 'P2', 'copies': 4, 'dpi': 300, 'images': [[2, 'b.jpg', ''], [1, 'a.jpg', '']]}],
             'texts': {'a': 'first', 'b': 'B'}},
        ]}},
    },
}

BG_TABLE = E('backgrounds', None, E('background', {'key': 'bg one', 'code': 'CODE1', 'source': 's1.jpg'}),
             E('background', {'key': 'bg one', 'code': 'CODEX'}), E('background', {'key': 'bg two', 'code': 'CODE2'}))

BACKGROUNDS = {
    'name': 'backgrounds',
    'setup': {'backgrounds': [['bg two', 'OLD2']],
              'answers': {'/vzf/offers/OF1/backgrounds/bg%20one': picture('red')}},
    'reply': reply(E('orders', None,
        E('order', {'key': 'B1'}, BG_TABLE,
          E('item', {'key': 'b1', 'shoot-subject': 'S1', 'offer': 'OF1'},
            E('images', None, IMG('1', 'x.jpg', 'bg one'), IMG('2', 'y.jpg', 'bg one')),
            E('products', None, E('product', {'product': 'P'})),
            E('components', None, E('component', {'product': 'K'}, E('images', None, IMG('3', 'z.jpg', 'bg two')))))),
        E('order', {'key': 'B2'}, BG_TABLE,
          E('item', {'key': 'b2', 'shoot-subject': 'S1', 'offer': 'OF1'},
            E('components', None, E('component', {'product': 'K'}, E('images', None, IMG('1', 'w.jpg', 'bg one')))))))),
    'expect': {
        'order_keys': ['B1', 'B2'],
        'requests': ['/vzf/offers/OF1/backgrounds/bg%20one'],
        'backgrounds': {'bg one': 'CODE1', 'bg two': 'OLD2'},
        'orders': {'B1': {'items': [{'components': [
            {'product': 'K', 'images': [[3, 'z.jpg', 'bg two']]},
            {'product': 'P', 'images': [[1, 'x.jpg', 'bg one'], [2, 'y.jpg', 'bg one']]}]}]}},
        'boxes': [],
    },
}

OFFER = {
    'name': 'offer',
    'setup': {'offer': [['PK1', 'OC', 'Offer name']]},
    'reply': reply(E('orders', None, E('order', {'key': 'F1'},
        E('item', {'key': 'f1', 'shoot-subject': 'S1', 'package': 'PK1', 'package-code': 'X', 'package-name': 'Y'}),
        E('item', {'key': 'f2', 'shoot-subject': 'S1', 'package': 'PK9', 'package-code': 'X', 'package-name': 'Y'})))),
    'expect': {'orders': {'F1': {'items': [{'packageCode': 'OC', 'packageName': 'Offer name'},
                                           {'packageCode': '', 'packageName': ''}]}}},
}

TEXT_FORMS = {
    'name': 'textforms',
    'bom': True,
    'ascii': True,
    'reply': E('VZFOrders', None,
        E('Customers', None, E('CUSTOMER', {'Key': 'K1', 'UserName': 'u'}, T('LastName', 'Smith & Sons'),
                               T('FIRSTNAME', 'Caf\u00e9'))),
        E('ORDERS', None, E('Order', {'KEY': 'T1', 'Date': '2024-01-02'}, T('Notes', 'caf\u00e9 &amp'),
                            E('Item', {'Key': 't1', 'Shoot-Subject': 'S1', 'COPIES': '5'})))),
    'expect': {
        'customers': {'K1': {'username': 'u', 'lastname': 'Smith & Sons', 'firstname': 'Caf\u00e9'}},
        'orders': {'T1': {'date': ole(2024, 1, 2), 'notes': 'caf\u00e9 &amp',
                          'items': [{'key': 't1', 'targetKey': 'S1', 'copies': 5}]}},
    },
}

MALFORMED = {
    'name': 'malformed',
    'mangle': [['</customers>', '</customerz>']],
    'setup': {'error': 'invalid closing tag name'},
    'reply': reply(E('customers', None, E('customer', {'key': 'Z1'})),
                   E('orders', None, E('order', {'key': 'Z1'}))),
    'expect': {'customer_count': 0, 'order_keys': [], 'stored': []},
}

NOT_FOUND = {
    'name': 'notfound',
    'setup': {'answers': {'/vzf/offers/OF2/backgrounds/lost': {'status': 404, 'reason': 'Not Found',
                                                                'body': 'no such background'}}},
    'reply': reply(E('orders', None, E('order', {'key': 'N1'},
        E('backgrounds', None, E('background', {'key': 'lost', 'code': 'L'})),
        E('item', {'key': 'n1', 'shoot-subject': 'S1', 'offer': 'OF2'},
          E('images', None, IMG('1', 'n.jpg', 'lost')), E('products', None, E('product', {'product': 'P'})))))),
    'expect': {
        'order_keys': ['N1'], 'stored': ['N1'], 'backgrounds': {},
        'requests': ['/vzf/offers/OF2/backgrounds/lost'],
        'boxes': ['Unable to read background from the server.\n\nHTTP 404 - Not Found\n\nno such background'],
        'orders': {'N1': {'items': [{'components': [{'images': [[1, 'n.jpg', 'lost']]}]}]}},
    },
}

MISSING_KEY = {
    'name': 'missingkey',
    'setup': {'error': 'Background [nope] missing from downloaded XML'},
    'reply': reply(E('orders', None,
        E('order', {'key': 'M1'}, E('item', {'key': 'm1', 'shoot-subject': 'S1'})),
        E('order', {'key': 'M2'}, E('backgrounds', None, E('background', {'key': 'yes'})),
          E('item', {'key': 'm2', 'shoot-subject': 'S1'}, E('images', None, IMG('1', 'q.jpg', 'nope')))),
        E('order', {'key': 'M3'}, E('item', {'key': 'm3', 'shoot-subject': 'S1'})))),
    'expect': {'order_keys': ['M1'], 'stored': ['M1'], 'requests': []},
}

SCENARIOS = [CUSTOMERS, ORDERS, ITEMS, BACKGROUNDS, OFFER, TEXT_FORMS, MALFORMED, NOT_FOUND, MISSING_KEY]


def reply_bytes(scenario):
    encoding = 'us-ascii' if scenario.get('ascii') else 'utf-8'
    data = ET.tostring(build(scenario['reply']), encoding=encoding, xml_declaration=True)
    if scenario.get('ascii'):
        # ElementTree writes decimal references; the service writes hexadecimal ones.
        data = data.replace(b'&#233;', b'&#x00E9;')
    for old, new in scenario.get('mangle', []):
        assert old.encode() in data, old
        data = data.replace(old.encode(), new.encode())
    return (b'\xef\xbb\xbf' if scenario.get('bom') else b'') + data


def write(folder):
    for scenario in SCENARIOS:
        with open(os.path.join(folder, scenario['name'] + '.xml'), 'wb') as f:
            f.write(reply_bytes(scenario))
        with open(os.path.join(folder, scenario['name'] + '.json'), 'w') as f:
            json.dump({'setup': scenario.get('setup', {}), 'expect': scenario['expect'],
                       'fake_only': scenario.get('fake_only', {})}, f)
    with open(os.path.join(folder, 'index.json'), 'w') as f:
        json.dump([s['name'] for s in SCENARIOS], f)


def compare(expected, actual, where, problems):
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            problems.append('%s: expected an object, found %r' % (where, actual))
            return
        for key, value in expected.items():
            if key not in actual:
                problems.append('%s.%s: missing' % (where, key))
            else:
                compare(value, actual[key], '%s.%s' % (where, key), problems)
    elif isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            problems.append('%s: expected %r, found %r' % (where, expected, actual))
            return
        for i, (e, a) in enumerate(zip(expected, actual)):
            compare(e, a, '%s[%d]' % (where, i), problems)
    elif isinstance(expected, (int, float)) and not isinstance(expected, bool):
        if not isinstance(actual, (int, float)) or abs(expected - actual) > 1e-9:
            problems.append('%s: expected %r, found %r' % (where, expected, actual))
    elif expected != actual:
        problems.append('%s: expected %r, found %r' % (where, expected, actual))


def check(expected_path, dump_path, *sections):
    with open(expected_path) as f:
        scenario = json.load(f)
    with open(dump_path) as f:
        dump = json.load(f)
    wanted = [s for s in sections if not s.startswith('-')] or ['expect']
    dropped = {s[1:] for s in sections if s.startswith('-')}
    problems = []
    for section in wanted:
        compare({k: v for k, v in scenario[section].items() if k not in dropped}, dump, '', problems)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    if sys.argv[1] == 'write':
        write(sys.argv[2])
    elif sys.argv[1] == 'check':
        sys.exit(check(*sys.argv[2:]))
    else:
        sys.exit('unknown command ' + sys.argv[1])
