int main()
{
  int a=0;
  a=f(a);
}
int f(int v)
{
  v=g(v);
  return v;
}
int g(int w)
{
  w=f(w);
  return w;
}
