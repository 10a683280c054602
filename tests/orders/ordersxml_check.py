#!/usr/bin/python3
"""Reads the XML the online orders commands write, independently of the program.

  ordersxml_check.py acknowledgement FILE
      parses an acknowledgement body and prints {"root": ..., "elements": [[tag, {attributes}], ...]}.
  ordersxml_check.py export FILE
      checks an orders export as bytes (no byte-order mark, every line ended by CR LF, UTF-8) and
      prints {"lines": n, "tabs": [leading tabs per line], "job": ..., "orders": [{"key", "date",
      "cost", "customer": {...}, "comments": [...], "items": [{...}]}]}; exits 1 with the problem.
"""
import json
import sys
import xml.etree.ElementTree as ET


def acknowledgement(path):
    root = ET.parse(path).getroot()
    print(json.dumps({'root': root.tag, 'elements': [[e.tag, e.attrib] for e in root]}))


def export(path):
    data = open(path, 'rb').read()
    if data.startswith(b'\xef\xbb\xbf'):
        sys.exit('byte-order mark')
    text = data.decode('utf-8')
    if not text.endswith('\r\n'):
        sys.exit('last line not ended by CR LF')
    lines = text[:-2].split('\r\n')
    if any('\n' in line or '\r' in line for line in lines):
        sys.exit('a line break other than CR LF')
    tabs = [len(line) - len(line.lstrip('\t')) for line in lines]
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True))
    root = ET.fromstring(data, parser=parser)
    orders = []
    for order in root.findall('Order'):
        entry = dict(order.attrib)
        entry['customer'] = order.find('Customer').attrib
        entry['comments'] = [c.text for c in order if c.tag is ET.Comment]
        entry['items'] = [i.attrib for i in order.findall('Item')]
        orders.append(entry)
    print(json.dumps({'lines': len(lines), 'tabs': tabs, 'root': root.tag, 'job': root.get('job'),
                      'orders': orders}))


if __name__ == '__main__':
    {'acknowledgement': acknowledgement, 'export': export}[sys.argv[1]](sys.argv[2])
